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
} // namespace

class QLXStatisticsRecordParser : public QLXRecordParser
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

    // The rows of the distribution the record does not show are half the
    // file: they are passed by without being split.
    bool skipsLine(std::string_view line) const override
    {
        if (!m_lnType)
            return false;
        const std::string_view other = *m_lnType == QLXLnType::ln ? "SLChartData\t" : "LNChartData\t";
        return line.substr(0, other.size()) == other && hasTwoCells(line.substr(other.size()));
    }

    bool markerLine(const QLXCells &cells, QString *error) override
    {
        const bool ln = cells[0] == "LNChartData";
        if (!ln && cells[0] != "SLChartData")
            return true;
        if (!m_lnType) {
            *error = QStringLiteral("a distribution row comes before the ChartType line");
            return false;
        }
        if (ln != (*m_lnType == QLXLnType::ln))
            return true;
        const size_t n = cells.size();
        const auto ms = m_times.parse(cells[n - 1]);
        if (!ms) {
            if (m_badTime.isEmpty())
                m_badTime = QStringLiteral("a distribution row has no time: \"%1\"")
                                .arg(qlxrecord::toQString(cells[n - 1]));
            return true; // fails the load only if the record gets curves
        }
        if (m_name < 0)
            m_name = m_distributions.addName(QString());
        m_levels.resize(n - 2);
        for (size_t i = 1; i + 1 < n; ++i)
            if (!qlxrecord::readLineCell(cells[i], &m_levels[i - 1]))
                m_levels[i - 1] = 0.0;
        m_distributions.append(m_name, m_distributions.positions(qsizetype(n - 2)), *ms, m_levels.data());
        return true;
    }

    bool afterScan(QString *error) override
    {
        if (!m_lnType) {
            *error = QStringLiteral("no ChartType line names the distribution (LN or SL)");
            return false;
        }
        m_record.lnType = m_lnType;
        m_record.dataType = m_dataType;
        return true;
    }

    bool beginRows(const QLXCells &header, qint64, QString *error) override
    {
        resetRows();
        m_width = header.size();
        size_t laf = 0;
        if (!qlxrecord::findLafColumn(header, &laf, error))
            return false;
        // The distribution rows between the value rows make the row hint
        // several times too high: the curves grow as they go instead.
        m_curves.begin(header, laf, false);
        fastSlots.assign(m_width, -1);
        for (size_t j = laf; j + 1 < m_width; ++j)
            fastSlots[j] = int(j - laf);
        fastValues.resize(m_curves.columnCount());
        return true;
    }

    bool fastRow(qint64 msecs, std::string_view timeText, qint64 lineNo, QString *error) override
    {
        return m_curves.addValues(fastValues.data(), msecs, timeText, lineNo, error);
    }

    bool row(const QLXCells &cells, qint64 lineNo, QString *error) override
    {
        const std::string_view cell = cells.back();
        const auto ms = qlxrecord::parseRowTime(m_times, cell, lineNo, error);
        if (!ms)
            return false;
        if (cells.size() != m_width)
            return true;
        return m_curves.addRow(cells, *ms, cell, lineNo, error);
    }

    void resetRows() override { m_curves.reset(); }

    bool finishRows(QString *error) override
    {
        if (!m_badTime.isEmpty()) {
            *error = m_badTime;
            return false;
        }
        if (m_name >= 0)
            m_distributions.setName(m_name, m_dataType.value_or(QString()));
        m_record.curveList.timeCurves = m_curves.take(&firstRowTime, &lastRowTime);
        m_record.curveList.spectrumTable = std::move(m_distributions);
        return true;
    }

private:
    QLXStatisticsHistoryData &m_record;
    QLXTimeCurveBuilder m_curves;
    QLXRecordTimeParser m_times;
    std::optional<QLXLnType> m_lnType;
    std::optional<QString> m_dataType;
    QLXSpectrumTable m_distributions; // named by the data type when the rows are done
    int m_name = -1;
    std::vector<double> m_levels;
    QString m_badTime;
    size_t m_width = 0;
};

QLXStatisticsHistoryData::QLXStatisticsHistoryData(QString name, QString sn, QString path, QLXAppType app)
    : QLXHistoryData(std::move(name), std::move(sn), std::move(path), app)
{
}

void QLXStatisticsHistoryData::resetLoadState()
{
    QLXHistoryData::resetLoadState();
    lnType.reset();
    dataType.reset();
    curveList.spectrumTable.clear();
    curveList.timeCurves.clear();
}

bool QLXStatisticsHistoryData::loadFile(const QString &filePath)
{
    QLXStatisticsRecordParser parser(*this);
    return loadRecord(filePath, parser) == LoadOutcome::loaded;
}

const QLXHistCurveData *QLXStatisticsHistoryData::getLnSerial(const QString &name,
                                                              const QDateTime &time) const
{
    return curveList.spectrumTable.find(name, time);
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
