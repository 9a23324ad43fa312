#pragma once
// One calibration record stored on a meter.

#include "platform/observable.h"

#include <QString>

class CalibrationRecord
{
public:
    QString dateTime;         // "dateTime", as the meter writes it
    double sensitivity = 0.0; // "calibrationVal", mV/Pa
    int id = 0;               // "id"
    Observable<bool> isSelected{false};
};
