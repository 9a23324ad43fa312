/*
 * Reads an FFT record into level-time curves and up to four spectra. While the file is scanned,
 * FftParser keeps the text of the spectrum lines and passes the value rows to the curves, either
 * directly or through FftPiece objects joined later. Only finishRows turns the kept lines into
 * spectra, because their time stamp is that of the last row. The record's own methods clear,
 * measure and hand over the result.
 */
#include "data/fft/qlx_fft_history_data.h"

#include "utils/qlx_functions.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

namespace {
constexpr std::array<std::string_view, 4> kSpectra = {"Lp", "Leq", "LMax", "LMin"};

bool isFftMarker(std::string_view marker)
{
    return marker == "DisplayContent" ||
           std::find(kSpectra.begin(), kSpectra.end(), marker) != kSpectra.end();
}

class FftPiece : public QLXCurvesRecordPiece
{
public:
    // The spectrum and display lines are kept by the record.
    bool markerLine(const QLXCells &cells) override { return !isFftMarker(cells[0]); }

    bool fastRow(qint64 msecs, std::string_view timeText, qint64 lineNo, QLXMessage *error) override
    {
        lastMs = msecs;
        return QLXCurvesRecordPiece::fastRow(msecs, timeText, lineNo, error);
    }

    // Stays empty until the piece has read a row, so joining a piece without rows leaves the
    // parser's last time alone.
    std::optional<qint64> lastMs;
};

class FftParser : public QLXCurvesRecordParser
{
public:
    explicit FftParser(QLXFFTHistoryData &record) : m_record(record) {}

    bool markerLine(const QLXCells &cells, QLXMessage *) override
    {
        for (size_t s = 0; s < kSpectra.size(); ++s)
            if (cells[0] == kSpectra[s]) {
                // The last line of each spectrum counts; it is read only if
                // the record gets curves.
                std::string &keep = m_lines[s];
                // A repeated spectrum line replaces the earlier one. The cells are copied into the
                // parser's own string because finishRows splits them again after the rows.
                keep.clear();
                for (auto c : cells) {
                    keep.append(c.data(), c.size());
                    keep.push_back('\t');
                }
                m_have[s] = true;
                return true;
            }
        if (cells[0] == "DisplayContent")
            m_displayContent = qlxrecord::toQString(cells[1]);
        return true;
    }

    bool afterScan(QLXMessage *) override
    {
        // The text is held in the parser until the scan is over and only then reaches the record.
        m_record.displayContent = m_displayContent;
        return true;
    }

    bool beginRows(const QLXCells &header, qint64 rowsHint, QLXMessage *error) override
    {
        resetRows();
        m_width = header.size();
        size_t laf = 0;
        if (!qlxrecord::findLafColumn(header, &laf, error))
            return false;
        beginCurves(header, laf, false);
        m_curves.reserve(rowsHint);
        return true;
    }

    bool fastRow(qint64 msecs, std::string_view timeText, qint64 lineNo, QLXMessage *error) override
    {
        m_lastMs = msecs;
        return QLXCurvesRecordParser::fastRow(msecs, timeText, lineNo, error);
    }

    // The way for rows that do not come as ready values; the time stands in the last cell. Like
    // fastRow it must update m_lastMs, or the spectra would get the time of an older row.
    bool row(const QLXCells &cells, qint64 lineNo, QLXMessage *error) override
    {
        const std::string_view cell = cells.back();
        const auto ms = qlxrecord::parseRowTime(times, cell, lineNo, error);
        if (!ms)
            return false;
        m_lastMs = *ms;
        return addCurvesRow(cells, *ms, cell, lineNo, error);
    }

    std::unique_ptr<QLXRecordPiece> makePiece(qint64 rowsHint) override
    {
        return newCurvesPiece<FftPiece>(m_curves, rowsHint);
    }

    // Pieces have to be joined in file order, since the last one with rows sets the time. Pieces
    // ending at 5000, without rows, and at 9000 leave 9000. The cast relies on makePiece creating
    // nothing but FftPiece.
    bool joinPiece(QLXRecordPiece &piece, qint64 lineOffset) override
    {
        auto &p = static_cast<FftPiece &>(piece);
        if (!m_curves.appendPiece(p.curves, lineOffset))
            return false;
        if (p.lastMs)
            m_lastMs = *p.lastMs;
        return true;
    }

    bool finishRows(QLXMessage *) override
    {
        m_record.curveList.timeCurves = takeCurves();
        if (checkOnly)
            return true; // a spectrum line cannot fail the record
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(m_lastMs);
        QLXCells cells;
        std::map<qsizetype, QList<double>> bins; // x values shared by spectra of one length
        // Spectra come out in the order of kSpectra, whatever their order in the file; one without
        // a line is left out.
        for (size_t s = 0; s < kSpectra.size(); ++s) {
            if (!m_have[s])
                continue;
            qlxrecord::splitCells(m_lines[s], cells);
            // The first cell is the spectrum's name, so a line of 24001 cells has 24000 bins.
            const qsizetype n = qsizetype(cells.size()) - 1;
            QList<double> &x = bins[n];
            if (x.isEmpty() && n > 0) {
                x.resize(n);
                for (qsizetype i = 0; i < n; ++i)
                    x[i] = double(i + 1);
            }
            QList<double> y(n);
            // An unreadable level becomes 0 instead of being dropped, which keeps the later levels
            // at their own frequencies.
            for (qsizetype i = 0; i < n; ++i)
                y[i] = qlxrecord::parseNumber(cells[size_t(i) + 1]).value_or(0.0);
            QLXHistCurveData &sp = m_record.curveList.spectra.emplace_back();
            sp.name = qlxrecord::toQString(kSpectra[s]);
            sp.time = time;
            sp.curve.name = sp.name;
            sp.curve.setData(x, std::move(y));
        }
        return true;
    }

private:
    QLXFFTHistoryData &m_record;
    std::array<std::string, 4> m_lines;
    std::array<bool, 4> m_have{};
    QString m_displayContent;
    qint64 m_lastMs = 0;
};
} // namespace

// finishRows appends to `spectra`, so spectra left from an earlier load would stay in front of the
// new ones.
void QLXFFTHistoryData::resetLoadState()
{
    QLXHistoryData::resetLoadState();
    displayContent.clear();
    curveList.spectra.clear();
    curveList.timeCurves.clear();
}

size_t QLXFFTHistoryData::kindBytes() const
{
    // Counts the reserved space of the spectra only, not the time curves. With 24000 bins, a
    // spectrum counts (24000 + 24000) · 8 = 384000 bytes, and an x list shared by several spectra
    // is counted for each of them.
    size_t bytes = 0;
    for (const auto &s : curveList.spectra)
        bytes += size_t(s.curve.xValues.capacity() + s.curve.yValues.capacity()) * sizeof(double);
    return bytes;
}

bool QLXFFTHistoryData::adoptKindData(QLXHistoryData &fresh)
{
    // The type is checked before anything moves, so a record of another kind leaves both sides as
    // they were.
    auto *f = dynamic_cast<QLXFFTHistoryData *>(&fresh);
    if (!f)
        return false;
    curveList = std::move(f->curveList);
    displayContent = std::move(f->displayContent);
    return true;
}

bool QLXFFTHistoryData::loadFile(const QString &filePath)
{
    FftParser parser(*this);
    return loadRecord(filePath, parser) == LoadOutcome::loaded;
}
