/*
 * Reads a 1/1 or 1/3 octave record into level-time curves and a table of band spectra, and answers
 * lookups in that table. beginRows splits the header into ordinary columns and band groups; after
 * that every stored row adds one spectrum per group. Rows go straight into the parser's table or
 * into OctPiece objects that joinPiece appends to it, and finishRows moves the result into the
 * record. Both fast paths depend on the value order that beginRows lays down in fastSlots.
 */
#include "data/octave/qlx_oct_history_data.h"

#include "utils/qlx_functions.h"

#include <QFileInfo>

#include <cmath>
#include <numeric>

namespace {
// Band groups: the header columns of one quantity key's spectrum.
struct OctGroup
{
    // `name` and `xIndex` are indexes into the spectrum table's lists of names and x values, not
    // positions in the header.
    int name;
    int xIndex;
    // Header positions of the bands; columns[i] belongs to the frequency x[i].
    std::vector<size_t> columns;
    QList<double> x;
};

class OctPiece : public QLXCurvesRecordPiece
{
public:
    bool fastRow(qint64 msecs, std::string_view timeText, qint64 lineNo, QLXMessage *error) override
    {
        if (!curves.addValues(fastValues.data(), msecs, timeText, lineNo, error))
            return false;
        // The values lie as beginRows numbered them: ordinary columns first, then the bands group
        // by group. With 2 ordinary columns and groups of 10 bands, the spectra start at 2, 12 and
        // so on.
        const double *band = fastValues.data() + curves.columnCount();
        for (const OctGroup &g : *groups) {
            table.append(g.name, g.xIndex, msecs, band);
            band += g.columns.size();
        }
        return true;
    }
    void reserve(qint64 rows) override
    {
        QLXCurvesRecordPiece::reserve(rows);
        // A negative count is raised to 0 before the cast, which would otherwise make it a huge
        // unsigned number.
        table.reserve(size_t(std::max<qint64>(rows, 0)) * groups->size());
    }
    void readDone() override
    {
        QLXCurvesRecordPiece::readDone();
        table.trim();
    }

    QLXSpectrumTable table;
    // Not owned: points to the parser's m_groups, which must stay unchanged while the piece reads
    // rows.
    const std::vector<OctGroup> *groups = nullptr;
};
} // namespace

class QLXOctRecordParser : public QLXCurvesRecordParser
{
public:
    explicit QLXOctRecordParser(QLXOctHistoryData &record) : m_record(record) {}

    bool beginRows(const QLXCells &header, qint64 rowsHint, QLXMessage *error) override
    {
        resetRows();
        m_width = header.size();
        size_t laf = 0;
        if (!qlxrecord::findLafColumn(header, &laf, error))
            return false;
        // Band columns "<key>-<frequency>Hz" after LAF; a new spectrum starts
        // where the key changes.
        std::vector<size_t> ordinary;
        size_t bands = 0;
        std::string_view lastKey;
        // The last column is left out because it holds the row's time.
        for (size_t j = laf; j + 1 < header.size(); ++j) {
            const std::string_view cell = header[j];
            const size_t dash = cell.find('-');
            if (dash == std::string_view::npos || cell.find("Hz") == std::string_view::npos) {
                ordinary.push_back(j);
                continue;
            }
            const auto hz = QLXFunctions::convertHzDouble(qlxrecord::toQString(cell.substr(dash + 1)));
            if (!hz) {
                *error = {QStringLiteral("频带列 %1 没有频率"), {qlxrecord::toQString(cell)}};
                return false;
            }
            const std::string_view key = cell.substr(0, dash);
            // The test for an empty list is needed beside the key comparison: lastKey starts
            // empty, so a first column with an empty key would otherwise find no group to join. A
            // key that returns after another one opens a new group.
            if (m_groups.empty() || lastKey != key) {
                m_groups.push_back({m_table.addName(qlxrecord::toQString(key)), 0, {}, {}});
                lastKey = key;
            }
            m_groups.back().columns.push_back(j);
            m_groups.back().x.append(*hz);
            ++bands;
        }
        // The x lists can be registered only now that all columns are collected; until here xIndex
        // is a placeholder.
        for (OctGroup &g : m_groups)
            g.xIndex = m_table.addX(g.x);
        // The short way: the ordinary columns first, then every band.
        fastSlots.assign(m_width, -1);
        // Say laf is 1, columns 1 and 4 are ordinary, 2 and 3 are bands and 5 is the time. Then 1
        // and 4 get slots 0 and 1, 2 and 3 get slots 2 and 3, and columns 0 and 5 keep -1, meaning
        // no slot. This must happen before `ordinary` is moved away below.
        int slot = 0;
        for (size_t j : ordinary)
            fastSlots[j] = slot++;
        for (const OctGroup &g : m_groups)
            for (size_t j : g.columns)
                fastSlots[j] = slot++;
        fastValues.resize(size_t(slot));
        m_curves.begin(header, std::move(ordinary), false);
        // Must be set before reserveInOneGo, which estimates the row length from it.
        m_bands = bands;
        reserveInOneGo(rowsHint);
        return true;
    }

    void reserveInOneGo(qint64 rowsHint) override
    {
        m_curves.reserve(rowsHint);
        // A check-only run stores no spectra and needs no room. Otherwise the hint is capped by
        // the file size: 33 bands mean at least 2 · 33 + 8 = 74 bytes a row, so 7,400,000 bytes
        // allow at most 100,001 rows.
        if (!m_groups.empty() && !checkOnly) {
            // Each band cell takes at least two bytes, which bounds the rows.
            const qint64 rows = std::min(rowsHint, fileSize / qint64(2 * m_bands + 8) + 1);
            const size_t cells = size_t(std::max<qint64>(rows, 0)) * m_groups.size();
            if (m_table.capacity() < cells)
                m_table.reserve(cells);
        }
    }

    bool row(const QLXCells &cells, qint64 lineNo, QLXMessage *error) override
    {
        const auto ms = headerRowTime(cells, lineNo, error);
        if (!ms || !addCurvesRow(cells, *ms, cells[m_width - 1], lineNo, error))
            return false;
        if (checkOnly)
            return true; // a band cell cannot fail the row
        for (const OctGroup &g : m_groups) {
            const size_t n = g.columns.size();
            // One buffer serves all groups and rows. A cell that cannot be read gives 0, so the
            // levels stay in step with the group's x list.
            m_levels.resize(n);
            for (size_t l = 0; l < n; ++l)
                if (!qlxrecord::readLineCell(cells[g.columns[l]], &m_levels[l]))
                    m_levels[l] = 0.0;
            m_table.append(g.name, g.xIndex, *ms, m_levels.data());
        }
        return true;
    }

    bool fastRow(qint64 msecs, std::string_view timeText, qint64 lineNo, QLXMessage *error) override
    {
        if (!m_curves.addValues(fastValues.data(), msecs, timeText, lineNo, error))
            return false;
        if (checkOnly)
            return true;
        // Same value order as in OctPiece::fastRow; a change to the slots in beginRows has to be
        // followed in both.
        const double *band = fastValues.data() + m_curves.columnCount();
        for (const OctGroup &g : m_groups) {
            m_table.append(g.name, g.xIndex, msecs, band);
            band += g.columns.size();
        }
        return true;
    }

    // beginRows calls this first, so groups and spectra of an earlier header never mix with the
    // new ones.
    void resetRows() override
    {
        m_curves.reset();
        m_groups.clear();
        m_table.clear();
    }

    std::unique_ptr<QLXRecordPiece> makePiece(qint64 rowsHint) override
    {
        auto piece = newCurvesPiece<OctPiece>(m_curves, rowsHint);
        // The piece starts with the same names and x lists, so the indexes stored in the shared
        // groups mean the same in both tables.
        piece->table = m_table.layoutCopy();
        piece->groups = &m_groups;
        return piece;
    }

    bool joinPiece(QLXRecordPiece &piece, qint64 lineOffset) override
    {
        auto &p = static_cast<OctPiece &>(piece);
        if (!m_curves.appendPiece(p.curves, lineOffset))
            return false;
        // The piece's table has this one's names and x lists.
        std::vector<int> names(size_t(p.table.nameCount())), xs(size_t(p.table.xCount()));
        // Each index maps to itself: three names give 0, 1, 2.
        std::iota(names.begin(), names.end(), 0);
        std::iota(xs.begin(), xs.end(), 0);
        m_table.appendTable(std::move(p.table), names, xs);
        return true;
    }

    void reserveRows(qint64 rows) override
    {
        m_curves.reservePieces(rows);
        // A guess again before each piece: grown with some to spare, trimmed at the end.
        const size_t more = size_t(std::max<qint64>(rows, 0)) * m_groups.size();
        // Growing by at least a quarter keeps many small pieces from moving the table each time.
        // With size and capacity 1000 and 160 more spectra, the choice is between 1000 + 160 + 10
        // = 1170 and 1250, so 1250 is reserved.
        if (m_table.capacity() - m_table.size() < more)
            m_table.reserve(
                std::max(m_table.size() + more + more / 16, m_table.capacity() + m_table.capacity() / 4));
    }

    bool finishRows(QLXMessage *) override
    {
        m_table.trim();
        m_record.curveList.timeCurves = takeCurves();
        m_record.curveList.spectrumTable = std::move(m_table);
        return true;
    }

    // Set by loadFile before loadRecord, since beginRows already uses it. It only limits the
    // reservation, not the rows that are read.
    qint64 fileSize = 0;

private:
    QLXOctHistoryData &m_record;
    std::vector<OctGroup> m_groups;
    size_t m_bands = 0; // band columns of the header
    QLXSpectrumTable m_table;
    std::vector<double> m_levels;
};

void QLXOctHistoryData::resetLoadState()
{
    QLXHistoryData::resetLoadState();
    curveList.spectrumTable.clear();
    curveList.timeCurves.clear();
}

size_t QLXOctHistoryData::kindBytes() const
{
    return curveList.spectrumTable.memoryBytes();
}

bool QLXOctHistoryData::adoptKindData(QLXHistoryData &fresh)
{
    // Checked before the move, so a record of another kind changes nothing.
    auto *f = dynamic_cast<QLXOctHistoryData *>(&fresh);
    if (!f)
        return false;
    curveList = std::move(f->curveList);
    return true;
}

bool QLXOctHistoryData::loadFile(const QString &filePath)
{
    QLXOctRecordParser parser(*this);
    parser.fileSize = QFileInfo(filePath).size();
    return loadRecord(filePath, parser) == LoadOutcome::loaded;
}

const QLXHistCurveData *QLXOctHistoryData::getOctSerial(const QString &key, const QDateTime &time,
                                                        int pass) const
{
    return curveList.spectrumTable.find(key, time, pass);
}

// Returns one text per key, in the order of `keys`, with "-" where the spectrum or the band is not
// found.
QStringList QLXOctHistoryData::getOctValues(const QStringList &keys, const QDateTime &time, double frequency,
                                            int pass) const
{
    QStringList out;
    for (const QString &key : keys) {
        const QLXHistCurveData *s = getOctSerial(key, time, pass);
        QString text = QStringLiteral("-");
        if (s) {
            const QLXCurvePoints &points = s->curve.points;
            // The frequency is compared exactly, so callers should pass a value taken from the
            // record's own x list; 31.6 does not find the band at 31.5.
            for (qsizetype i = 0; i < points.size(); ++i)
                if (points[i].x() == frequency) {
                    text = QLXFunctions::formatFixed1(points[i].y()) + QStringLiteral(" dB");
                    break;
                }
        }
        out.append(text);
    }
    return out;
}

QList<double> QLXOctHistoryData::getOctFreq(int page) const
{
    if (curveList.spectrumTable.empty())
        return {};
    // The list at index 0 stands for the whole record; the frequencies of other lists are not
    // looked at.
    const QList<double> &all = curveList.spectrumTable.xOf(0);
    if (appType == QLXAppType::oct1)
        return all;
    if (appType != QLXAppType::oct3)
        return {};
    // 1/3 octave bands are shown in pages: 0 to 11, 12 to 23, and the rest for any other page
    // number. With 33 bands, page 2 returns the 9 from index 24; with 20 bands, page 1 returns 8
    // and page 2 none.
    const qsizetype from = page == 0 ? 0 : page == 1 ? 12 : 24;
    const qsizetype to = page == 0 ? 12 : page == 1 ? 24 : all.size();
    if (from >= all.size())
        return {};
    return all.mid(from, std::min(to, all.size()) - from);
}
