#pragma once
// Live FFT spectra of one meter: "Lp", "Leq", "LMax" and "LMin", x = 1 to
// 24000 Hz, levels converted from the meter's linear bins.

#include "data/qlx_base_data.h"
#include "data/qlx_series_curve.h"

#include <QByteArrayView>
#include <memory>
#include <vector>

class QLXFFTData : public QLXBaseData
{
public:
    explicit QLXFFTData(QString sn) : QLXBaseData(QString(), std::move(sn)) {}

    std::vector<std::unique_ptr<QLXSeriesCurve>> curves;

    // One spectrum of a binary frame, read in place: consecutive little-endian
    // float32 bins. A byte count that is not a multiple of 4 is logged and the
    // spectrum keeps its previous data. Never throws.
    void updateCurves(const QString &name, QByteArrayView bytes, double ref);
    QLXSeriesCurve *getSeries(const QString &name) const;
};
