#pragma once
// One measurement stored on a meter (a stored record); the comments name the
// keys of the meter's replies. Only the kinds below are ever built.

#include <QString>

class QLXSdData
{
public:
    virtual ~QLXSdData() = default;

    QString name;      // "name": also the record file's name (".tsv") and its tree node
    QString startTime; // "StartTime"
    QString stopTime;  // "StopTime"
    QString testTime;  // "TestTime"
    int id = -1;       // "id": -1 until the meter's id is set

protected:
    QLXSdData() = default;
    QLXSdData(const QLXSdData &) = default;
    QLXSdData &operator=(const QLXSdData &) = default;
};
