#pragma once
// A stored statistics record with the percentiles and exposure of its page.

#include "data/qlx_sd_data.h"

class QLXStatisticRealSdData : public QLXSdData
{
public:
    QString percentile5;  // "LAF 5"
    QString percentile10; // "LAF 10"
    QString percentile50; // "LAF 50"
    QString percentile90; // "LAF 90"
    QString percentile95; // "LAF 95"
    QString exposureA;    // "LAE"
};
