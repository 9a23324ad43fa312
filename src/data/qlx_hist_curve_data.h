#pragma once
// One spectrum or distribution of a record, stamped with the time of its row.

#include "data/qlx_series_curve.h"

#include <QDateTime>
#include <QString>

class QLXHistCurveData
{
public:
    QString name;         // quantity key, spectrum name ("Lp" ...) or distribution data type
    QDateTime time;       // of the row it was taken from
    QLXSeriesCurve curve; // its points
};
