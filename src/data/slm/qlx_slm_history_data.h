#pragma once
// History record of the sound level meter app: one level-time curve per
// quantity column. The strict parser: a value that is not a number fails
// the file.

#include "data/qlx_history_data.h"

class QLXSLMHistoryData : public QLXHistoryData
{
public:
    using QLXHistoryData::QLXHistoryData;

    std::vector<QLXSlmHistCurveData> curves; // in header column order

    bool loadFile(const QString &path) override;
    const std::vector<QLXSlmHistCurveData> &recordTimeCurves() const override { return curves; }

protected:
    void resetLoadState() override;
    void releaseKindData() override { curves = {}; }
    bool adoptKindData(QLXHistoryData &fresh) override;
};
