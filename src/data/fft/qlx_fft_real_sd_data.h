#pragma once
// A stored record of the FFT app.

#include "data/qlx_sd_data.h"

class QLXFFTRealSdData : public QLXSdData
{
};
