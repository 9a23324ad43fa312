#pragma once
// Live band spectra of an octave app of one meter: one spectrum per quantity
// key, x = band centre frequency in Hz, ascending.

#include "cfg/qlx_json_utils.h"
#include "data/qlx_base_data.h"
#include "data/qlx_series_curve.h"

#include <memory>
#include <vector>

class QLXOctData : public QLXBaseData
{
public:
    std::vector<std::unique_ptr<QLXSeriesCurve>> curves;

    // One band payload (quantity key -> {band label -> level}). The bands of
    // running keys become NaN only while the meter is idle. Throws
    // std::invalid_argument on a malformed entry; earlier keys stay applied.
    void updateCurves(QLXDeviceStatus status, const ojson &values);
    QLXSeriesCurve *getSeries(const QString &key) const;
    // "31.5Hz" -> 31.5, "1kHz" -> 1000, "16K" -> 16000; not a number -> 0.
    static double convertToFreq(const QString &label);

protected:
    explicit QLXOctData(QString sn) : QLXBaseData(QString(), std::move(sn)) {}
};

class QLXOctave1Data : public QLXOctData
{
public:
    explicit QLXOctave1Data(QString sn) : QLXOctData(std::move(sn)) {}
};

class QLXOctave3Data : public QLXOctData
{
public:
    explicit QLXOctave3Data(QString sn) : QLXOctData(std::move(sn)) {}
};
