#pragma once
// History record of the statistics app: level-time curves and the level
// distributions of one quantity ("LNChartData" or "SLChartData" rows, the
// kind named by the "ChartType" line), plus the key lists of its value table.

#include "data/qlx_chart_type.h"
#include "data/qlx_hist_curve_list.h"
#include "data/qlx_history_data.h"

class QLXStatisticsHistoryData : public QLXHistoryData
{
public:
    using QLXHistoryData::QLXHistoryData;

    std::optional<QLXLnType> lnType; // which distribution rows the record keeps
    std::optional<QString> dataType; // the distributed quantity, the name of every distribution
    QLXHistCurveList curveList;      // spectrumTable: the distributions, in file order

    bool loadFile(const QString &path) override;
    const std::vector<QLXSlmHistCurveData> &recordTimeCurves() const override { return curveList.timeCurves; }

    // The distribution named `name` at exactly `time` (a local time), or null;
    // of the row of the `pass`-th repeat of that time (QLXHistoryData::rowTime).
    const QLXHistCurveData *getLnSerial(const QString &name, const QDateTime &time, int pass = 0) const;
    // The one distribution name of the record.
    QStringList getDataType() const;

    // The keys of the statistics value table, eight per list.
    static QStringList getHistoryLn();
    static QStringList getHistorySD();
    static QStringList getHistoryLeqA();
    static QStringList getHistoryLeqC();
    static QStringList getHistoryLeqZ();

protected:
    void resetLoadState() override;
    size_t kindBytes() const override;
    bool holdsKindData() const override { return !curveList.spectrumTable.empty(); }
    void releaseKindData() override { curveList = QLXHistCurveList(); }
    bool adoptKindData(QLXHistoryData &fresh) override;

private:
    friend class QLXStatisticsRecordParser;
};
