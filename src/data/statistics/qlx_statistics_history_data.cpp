#include "data/statistics/qlx_statistics_history_data.h"

#include "utils/qlx_functions.h"

namespace {
// Two or more non-empty cells: with the marker, a line of three cells or
// more, which is a marker line and no info line.
bool hasTwoCells(std::string_view rest)
{
    size_t at = rest.find_first_not_of('\t');
    if (at == std::string_view::npos)
        return false;
    at = rest.find('\t', at);
    return at != std::string_view::npos && rest.find_first_not_of('\t', at) != std::string_view::npos;
}

// The rows of the distribution the record does not show are half the file:
// they are passed by without being split.
bool isOtherDistribution(QLXLnType kept, std::string_view line)
{
    const std::string_view other = kept == QLXLnType::ln ? "SLChartData\t" : "LNChartData\t";
    return line.substr(0, other.size()) == other && hasTwoCells(line.substr(other.size()));
}

// A distribution row of the kind the record keeps: its time and levels; no
// time when its last cell is none. `levels` null: its time only.
std::optional<qint64> readDistribution(const QLXCells &cells, QLXRecordTimeParser &times,
                                       std::vector<double> *levelsOut)
{
    const size_t n = cells.size();
    // Written right after its value row, with the same time.
    const auto ms = times.parseAlongside(cells[n - 1]);
    if (!ms || !levelsOut)
        return ms;
    std::vector<double> &levels = *levelsOut;
    levels.resize(n - 2);
    for (size_t i = 1; i + 1 < n; ++i)
        if (!qlxrecord::readLineCell(cells[i], &levels[i - 1]))
            levels[i - 1] = 0.0;
    return ms;
}

// Which distribution a marker line is: 0 none, 1 the kept kind, 2 the other.
int distributionKind(QLXLnType kept, std::string_view marker)
{
    const bool ln = marker == "LNChartData";
    if (!ln && marker != "SLChartData")
        return 0;
    return ln == (kept == QLXLnType::ln) ? 1 : 2;
}

class StatisticsPiece : public QLXCurvesRecordPiece
{
public:
    explicit StatisticsPiece(QLXLnType kept) : lnType(kept) {}

    bool skipsLine(std::string_view line) const override { return isOtherDistribution(lnType, line); }

    bool markerLine(const QLXCells &cells) override
    {
        if (distributionKind(lnType, cells[0]) != 1)
            return true;
        const auto ms = readDistribution(cells, times, &levels);
        if (!ms)
            return false; // the record notes it
        if (name < 0)
            name = distributions.addName(QString());
        distributions.append(name, distributions.positions(qsizetype(cells.size() - 2)), *ms, levels.data());
        return true;
    }

    void readDone() override
    {
        QLXCurvesRecordPiece::readDone();
        distributions.trim();
    }

    const QLXLnType lnType;
    QLXSpectrumTable distributions;
    std::vector<double> levels;
    int name = -1;
};
} // namespace

class QLXStatisticsRecordParser : public QLXCurvesRecordParser
{
public:
    explicit QLXStatisticsRecordParser(QLXStatisticsHistoryData &record) : m_record(record) {}

    void infoLine(std::string_view key, std::string_view value) override
    {
        // Every "ChartType" line counts here, not only the first.
        if (key != "ChartType")
            return;
        const size_t dash = value.find('-');
        if (dash == std::string_view::npos)
            return;
        m_dataType = qlxrecord::toQString(value.substr(0, dash));
        const std::string_view kind = value.substr(dash + 1);
        if (kind == "LN")
            m_lnType = QLXLnType::ln;
        else if (kind == "SL")
            m_lnType = QLXLnType::sl;
    }

    bool skipsLine(std::string_view line) const override
    {
        return m_lnType && isOtherDistribution(*m_lnType, line);
    }

    bool markerLine(const QLXCells &cells, QLXMessage *error) override
    {
        if (cells[0] != "LNChartData" && cells[0] != "SLChartData")
            return true;
        if (!m_lnType) {
            *error = QLXMessage(QStringLiteral("分布行出现在 ChartType 行之前"));
            return false;
        }
        if (distributionKind(*m_lnType, cells[0]) != 1)
            return true;
        // Only its time can fail the record.
        const auto ms = readDistribution(cells, times, checkOnly ? nullptr : &m_levels);
        if (!ms) {
            if (m_badTime.isEmpty())
                m_badTime = {QStringLiteral("分布行没有时间：\"%1\""), {qlxrecord::toQString(cells.back())}};
            return true; // fails the load only if the record gets curves
        }
        if (checkOnly)
            return true;
        if (m_name < 0)
            m_name = m_distributions.addName(QString());
        m_distributions.append(m_name, m_distributions.positions(qsizetype(cells.size() - 2)), *ms,
                               m_levels.data());
        return true;
    }

    bool afterScan(QLXMessage *error) override
    {
        if (!m_lnType) {
            *error = QLXMessage(QStringLiteral("没有 ChartType 行指明分布（LN 或 SL）"));
            return false;
        }
        m_record.lnType = m_lnType;
        m_record.dataType = m_dataType;
        return true;
    }

    bool beginRows(const QLXCells &header, qint64, QLXMessage *error) override
    {
        resetRows();
        m_width = header.size();
        size_t laf = 0;
        if (!qlxrecord::findLafColumn(header, &laf, error))
            return false;
        // The distribution rows between the value rows make the row hint
        // several times too high: the curves grow as they go instead.
        beginCurves(header, laf, false);
        return true;
    }

    bool row(const QLXCells &cells, qint64 lineNo, QLXMessage *error) override
    {
        const std::string_view cell = cells.back();
        const auto ms = qlxrecord::parseRowTime(times, cell, lineNo, error);
        return ms && addCurvesRow(cells, *ms, cell, lineNo, error);
    }

    std::unique_ptr<QLXRecordPiece> makePiece(qint64 rowsHint) override
    {
        if (!m_lnType)
            return nullptr;
        // As here: the curves grow as they go, no room is guessed for them.
        auto piece = newCurvesPiece<StatisticsPiece>(m_curves, 0, *m_lnType);
        // But a piece of many rows fills columns of its own, which the join
        // hands over whole instead of copying every value on its thread.
        piece->curves.beginLike(m_curves, rowsHint);
        return piece;
    }

    bool joinPiece(QLXRecordPiece &piece, qint64 lineOffset) override
    {
        auto &p = static_cast<StatisticsPiece &>(piece);
        // A "ChartType" line read since changes which rows count.
        if (m_lnType != p.lnType || !m_curves.appendPiece(p.curves, lineOffset))
            return false;
        if (p.distributions.empty())
            return true;
        if (m_name < 0)
            m_name = m_distributions.addName(QString());
        std::vector<int> xs(size_t(p.distributions.xCount()));
        for (size_t j = 0; j < xs.size(); ++j)
            xs[j] = m_distributions.positions(p.distributions.xList(int(j)).size());
        m_distributions.appendTable(std::move(p.distributions), {m_name}, xs);
        return true;
    }

    bool finishRows(QLXMessage *error) override
    {
        clockJumps = m_curves.jumps();
        if (!m_badTime.isEmpty()) {
            *error = m_badTime;
            return false;
        }
        if (m_name >= 0)
            m_distributions.setName(m_name, m_dataType.value_or(QString()));
        checkedSpan = m_curves.checkedSpan();
        m_record.curveList.timeCurves = m_curves.take(&firstRowTime, &lastRowTime);
        m_distributions.trim();
        m_record.curveList.spectrumTable = std::move(m_distributions);
        return true;
    }

private:
    QLXStatisticsHistoryData &m_record;
    std::optional<QLXLnType> m_lnType;
    std::optional<QString> m_dataType;
    QLXSpectrumTable m_distributions; // named by the data type when the rows are done
    int m_name = -1;
    std::vector<double> m_levels;
    QLXMessage m_badTime;
};

void QLXStatisticsHistoryData::resetLoadState()
{
    QLXHistoryData::resetLoadState();
    lnType.reset();
    dataType.reset();
    curveList.spectrumTable.clear();
    curveList.timeCurves.clear();
}

size_t QLXStatisticsHistoryData::kindBytes() const
{
    return curveList.spectrumTable.memoryBytes();
}

bool QLXStatisticsHistoryData::adoptKindData(QLXHistoryData &fresh)
{
    auto *f = dynamic_cast<QLXStatisticsHistoryData *>(&fresh);
    if (!f)
        return false;
    curveList = std::move(f->curveList);
    lnType = f->lnType;
    dataType = std::move(f->dataType);
    return true;
}

bool QLXStatisticsHistoryData::loadFile(const QString &filePath)
{
    QLXStatisticsRecordParser parser(*this);
    return loadRecord(filePath, parser) == LoadOutcome::loaded;
}

const QLXHistCurveData *QLXStatisticsHistoryData::getLnSerial(const QString &name, const QDateTime &time,
                                                              int pass) const
{
    return curveList.spectrumTable.find(name, time, pass);
}

QStringList QLXStatisticsHistoryData::getDataType() const
{
    return {dataType.value_or(QString())};
}

QStringList QLXStatisticsHistoryData::getHistoryLn()
{
    return {"LAF 5", "LAF 10", "LAF 50", "LAF 90", "LAF 95", "LAE", "EA", "LAFSD"};
}

QStringList QLXStatisticsHistoryData::getHistorySD()
{
    return {"LASSD", "LAISD", "LCFSD", "LCSSD", "LCISD", "LZFSD", "LZSSD", "LZISD"};
}

QStringList QLXStatisticsHistoryData::getHistoryLeqA()
{
    return {"LAeq", "LApeak", "LAFMax", "LAFMin", "LASMax", "LASMin", "LAIMax", "LAIMin"};
}

QStringList QLXStatisticsHistoryData::getHistoryLeqC()
{
    return {"LCeq", "LCpeak", "LCFMax", "LCFMin", "LCSMax", "LCSMin", "LCIMax", "LCIMin"};
}

QStringList QLXStatisticsHistoryData::getHistoryLeqZ()
{
    return {"LZeq", "LZpeak", "LZFMax", "LZFMin", "LZSMax", "LZSMin", "LZIMax", "LZIMin"};
}
