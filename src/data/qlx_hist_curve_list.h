#pragma once
// The curves of an octave, statistics or FFT record.

#include "data/qlx_hist_curve_data.h"
#include "data/qlx_slm_hist_curve_data.h"
#include "data/qlx_spectrum_table.h"

#include <vector>

class QLXHistCurveList
{
public:
    std::vector<QLXHistCurveData> spectra;       // FFT: its spectra, in the order the parser added them
    QLXSpectrumTable spectrumTable;              // octave and statistics: one entry per row and quantity
    std::vector<QLXSlmHistCurveData> timeCurves; // in header column order
};
