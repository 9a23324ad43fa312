#pragma once
// Live data of the SLM app of one meter: one sliding level-time curve per
// quantity key (the overall levels of every app arrive here), and the meter's
// stored-record page.

#include "cfg/qlx_json_utils.h"
#include "data/qlx_base_data.h"
#include "data/qlx_paginated_list.h"
#include "data/qlx_time_series_curve.h"
#include "data/slm/qlx_slm_real_sd_data.h"

#include <QDateTime>
#include <memory>
#include <vector>

class QLXSLMData : public QLXBaseData
{
public:
    explicit QLXSLMData(QString sn) : QLXBaseData(QString(), std::move(sn)) {}

    PaginatedList<QLXSlmRealSdData> sdList;
    std::vector<std::unique_ptr<QLXTimeSeriesCurve>> curves; // in order of first arrival
    // The newest values are old: the stream has been silent for a while.
    bool stale = false;

    // One live-values payload (quantity key -> number). Running keys get NaN
    // while the meter is not running. Throws std::invalid_argument when the
    // payload is not an object or a value is not a number; the entries before
    // it stay applied.
    void updateCurves(QLXDeviceStatus status, const ojson &values);
    // Ends every curve with a point without a value, so the next one is not
    // joined to the last.
    void breakLines();
    // False for the nine time-weighted levels, which mean something at any time.
    static bool isRunningKey(const QString &key);
    QLXTimeSeriesCurve *getSeries(const QString &key) const;
    // The curve of `key`, appended empty when there is none yet.
    QLXTimeSeriesCurve *getOrCreateSeries(const QString &key);
    // Text of a value tile: the last value with one decimal, or "-".
    QString getLatestRealData(QLXDeviceStatus status, const QString &key) const;
};
