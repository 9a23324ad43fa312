#pragma once
// History record of the FFT app: level-time curves and, once per file, the
// four spectra "Lp", "Leq", "LMax" and "LMin" with one level per 1 Hz bin,
// stamped with the time of the last value row.

#include "data/qlx_hist_curve_list.h"
#include "data/qlx_history_data.h"

class QLXFFTHistoryData : public QLXHistoryData
{
public:
    using QLXHistoryData::QLXHistoryData;

    QString displayContent; // added to the spectrum names by the charts when set
    QLXHistCurveList curveList;

    bool loadFile(const QString &path) override;
    const std::vector<QLXSlmHistCurveData> &recordTimeCurves() const override { return curveList.timeCurves; }

protected:
    void resetLoadState() override;
    size_t kindBytes() const override;
    bool holdsKindData() const override { return !curveList.spectra.empty(); }
    void releaseKindData() override { curveList = QLXHistCurveList(); }
    bool adoptKindData(QLXHistoryData &fresh) override;
};
