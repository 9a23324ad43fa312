#pragma once
// History record of the 1/1 and 1/3 octave apps: level-time curves of the
// ordinary columns and, for every value row, one band spectrum per quantity
// key of the band columns ("LAeq-31.5Hz" ...), stamped with the row's time.

#include "data/qlx_hist_curve_list.h"
#include "data/qlx_history_data.h"

class QLXOctHistoryData : public QLXHistoryData
{
public:
    using QLXHistoryData::QLXHistoryData;

    // timeCurves: the ordinary columns; spectrumTable: the band spectra, row
    // after row, each row's in header order.
    QLXHistCurveList curveList;

    bool loadFile(const QString &path) override;
    const std::vector<QLXSlmHistCurveData> &recordTimeCurves() const override { return curveList.timeCurves; }

    // The band spectrum of `key` at exactly `time` (a local time), or null;
    // of the row of the `pass`-th repeat of that time (QLXHistoryData::rowTime).
    const QLXHistCurveData *getOctSerial(const QString &key, const QDateTime &time, int pass = 0) const;
    // Per key: "<level> dB" at the band `frequency` of that spectrum, "NaN dB"
    // for a gap, "-" when the spectrum or the band is missing.
    QStringList getOctValues(const QStringList &keys, const QDateTime &time, double frequency,
                             int pass = 0) const;
    // The band frequencies of one page of the band table: all bands for 1/1,
    // bands 0-11, 12-23 and 24 on for pages 0, 1 and 2 of 1/3 (only those the
    // record has).
    QList<double> getOctFreq(int page) const;

protected:
    void resetLoadState() override;
    size_t kindBytes() const override;
    bool holdsKindData() const override { return !curveList.spectrumTable.empty(); }
    void releaseKindData() override { curveList = QLXHistCurveList(); }
    bool adoptKindData(QLXHistoryData &fresh) override;

private:
    friend class QLXOctRecordParser;
};
