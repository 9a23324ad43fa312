#pragma once
// Live data of the statistics app of one meter: one distribution per key
// (keys holding "LN" or "SL"), and the statistics stored-record page.

#include "cfg/qlx_json_utils.h"
#include "data/qlx_base_data.h"
#include "data/qlx_paginated_list.h"
#include "data/qlx_series_curve.h"
#include "data/statistics/qlx_statistic_real_sd_data.h"

#include <memory>
#include <vector>

class QLXStatisticsData : public QLXBaseData
{
public:
    explicit QLXStatisticsData(QString sn) : QLXBaseData(QString(), std::move(sn)) {}

    PaginatedList<QLXStatisticRealSdData> sdList; // only its items are written
    std::vector<std::unique_ptr<QLXSeriesCurve>> curves;

    // Distributions of one payload: x = 0, 1, 2 ..., y = the listed values.
    // Never throws: a malformed entry ends the pass and is logged.
    void updateCurves(const ojson &values);
    QLXSeriesCurve *getSeries(const QString &key) const;
};
