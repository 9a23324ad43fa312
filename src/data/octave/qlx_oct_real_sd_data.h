#pragma once
// A stored record of either octave app.

#include "data/qlx_sd_data.h"

class QLXOctRealSdData : public QLXSdData
{
};
