#include "data/octave/qlx_oct_history_data.h"

#include "utils/qlx_functions.h"

#include <QFileInfo>

#include <cmath>

class QLXOctRecordParser : public QLXRecordParser
{
public:
    explicit QLXOctRecordParser(QLXOctHistoryData &record) : m_record(record) {}

    bool beginRows(const QLXCells &header, qint64 rowsHint, QString *error) override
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
        for (size_t j = laf; j + 1 < header.size(); ++j) {
            const std::string_view cell = header[j];
            const size_t dash = cell.find('-');
            if (dash == std::string_view::npos || cell.find("Hz") == std::string_view::npos) {
                ordinary.push_back(j);
                continue;
            }
            const auto hz = QLXFunctions::convertHzDouble(qlxrecord::toQString(cell.substr(dash + 1)));
            if (!hz) {
                *error = QStringLiteral("band column %1 has no frequency").arg(qlxrecord::toQString(cell));
                return false;
            }
            const std::string_view key = cell.substr(0, dash);
            if (m_segments.empty() || m_segments.back().key != key)
                m_segments.push_back({key, qlxrecord::toQString(key), {}, {}});
            m_segments.back().columns.push_back(j);
            m_segments.back().x.append(*hz);
            ++bands;
        }
        // Spectra with the same bands share one list of x values.
        for (size_t s = 1; s < m_segments.size(); ++s)
            for (size_t t = 0; t < s; ++t)
                if (m_segments[t].x == m_segments[s].x) {
                    m_segments[s].x = m_segments[t].x;
                    break;
                }
        m_curves.begin(header, std::move(ordinary), false);
        if (!m_segments.empty()) {
            // Each band cell takes at least two bytes, which bounds the rows.
            const qint64 rows = std::min(rowsHint, m_fileBytesHint(bands));
            m_spectra.reserve(size_t(std::max<qint64>(rows, 0)) * m_segments.size());
        }
        return true;
    }

    bool row(const QLXCells &cells, qint64 lineNo, QString *error) override
    {
        if (cells.size() < m_width) {
            *error = QStringLiteral("line %1: a value row with %2 cells under a header of %3")
                         .arg(lineNo)
                         .arg(cells.size())
                         .arg(m_width);
            return false;
        }
        const std::string_view cell = cells[m_width - 1];
        const auto ms = qlxrecord::parseRowTime(m_times, cell, lineNo, error);
        if (!ms)
            return false;
        if (cells.size() == m_width && !m_curves.addRow(cells, *ms, lineNo, error))
            return false;
        if (m_segments.empty())
            return true;
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(*ms);
        for (const Segment &seg : m_segments) {
            QList<double> y(qsizetype(seg.columns.size()));
            double *out = y.data();
            for (size_t l = 0; l < seg.columns.size(); ++l)
                out[l] = qlxrecord::parseNumber(cells[seg.columns[l]]).value_or(0.0);
            QLXHistCurveData &s = m_spectra.emplace_back();
            s.name = seg.name;
            s.time = time;
            s.curve.name = seg.name;
            s.curve.setData(seg.x, std::move(y));
        }
        return true;
    }

    void resetRows() override
    {
        m_curves.reset();
        m_segments.clear();
        m_spectra.clear();
    }

    bool finishRows(QString *) override
    {
        m_record.curveList.timeCurves = m_curves.take();
        m_record.curveList.spectra = std::move(m_spectra);
        return true;
    }

    qint64 fileSize = 0;

private:
    struct Segment
    {
        std::string_view key; // into the header, valid while rows are read
        QString name;
        std::vector<size_t> columns;
        QList<double> x;
    };

    qint64 m_fileBytesHint(size_t bands) const { return fileSize / qint64(2 * bands + 8) + 1; }

    QLXOctHistoryData &m_record;
    QLXTimeCurveBuilder m_curves;
    QLXRecordTimeParser m_times;
    std::vector<Segment> m_segments;
    std::vector<QLXHistCurveData> m_spectra;
    size_t m_width = 0;
};

QLXOctHistoryData::QLXOctHistoryData(QString name, QString sn, QString path, QLXAppType app)
    : QLXHistoryData(std::move(name), std::move(sn), std::move(path), app)
{
}

void QLXOctHistoryData::resetLoadState()
{
    QLXHistoryData::resetLoadState();
    curveList.spectra.clear();
    curveList.timeCurves.clear();
}

bool QLXOctHistoryData::loadFile(const QString &filePath)
{
    QLXOctRecordParser parser(*this);
    parser.fileSize = QFileInfo(filePath).size();
    return loadRecord(filePath, parser) == LoadOutcome::loaded;
}

const QLXHistCurveData *QLXOctHistoryData::getOctSerial(const QString &key, const QDateTime &time) const
{
    return findSpectrum(curveList.spectra, key, time);
}

QStringList QLXOctHistoryData::getOctValues(const QStringList &keys, const QDateTime &time,
                                            double frequency) const
{
    QStringList out;
    for (const QString &key : keys) {
        const QLXHistCurveData *s = getOctSerial(key, time);
        QString text = QStringLiteral("-");
        if (s) {
            const QLXCurvePoints &points = s->curve.points;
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
    if (curveList.spectra.empty())
        return {};
    const QList<double> &all = curveList.spectra.front().curve.xValues;
    if (appType == QLXAppType::oct1)
        return all;
    if (appType != QLXAppType::oct3)
        return {};
    const qsizetype from = page == 0 ? 0 : page == 1 ? 12 : 24;
    const qsizetype to = page == 0 ? 12 : page == 1 ? 24 : all.size();
    if (from >= all.size())
        return {};
    return all.mid(from, std::min(to, all.size()) - from);
}
