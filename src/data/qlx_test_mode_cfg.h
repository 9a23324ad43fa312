#pragma once
// Test parameters of one measuring app on the meter, kept as the meter sends
// them; the comments name the keys of the test mode query and settings.

#include <QString>

class TestModeCfg
{
public:
    QString intervalTime;               // "IntervalTime"
    double lafLimit = 0;                // "LAFLimit"
    QString startTime;                  // "StartTime"
    int testRepeatCount = 0;            // "TestRepeatCount"
    bool testRepeatForeverMode = false; // "TestRepeatForeverMode"
    QString testTime;                   // "TestTime"
};
