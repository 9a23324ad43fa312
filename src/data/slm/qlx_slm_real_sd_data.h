#pragma once
// A stored record with the six overall levels a stored-record page carries.

#include "data/qlx_sd_data.h"

class QLXSlmRealSdData : public QLXSdData
{
public:
    QString leqA;  // "LAeq"
    QString peakA; // "LApeak"
    QString leqC;  // "LCeq"
    QString peakC; // "LCpeak"
    QString leqZ;  // "LZeq"
    QString peakZ; // "LZpeak"
};
