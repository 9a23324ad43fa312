/*
 * Writes a loaded record into one byte string in a fixed order, so that two loads can be compared
 * with a plain equality test. The common fields come first, then the time curves, then whatever
 * the record's own class adds. Lists are preceded by their sizes, which keeps values from sliding
 * unnoticed from one list into the next.
 */
#include "support/record_fingerprint.h"

#include "data/fft/qlx_fft_history_data.h"
#include "data/octave/qlx_oct_history_data.h"
#include "data/statistics/qlx_statistics_history_data.h"

#include <QDataStream>
#include <bit>

namespace {
void putDoubles(QDataStream &out, const double *p, qsizetype n)
{
    // The raw bits are written because comparing doubles would take 0.0 and -0.0 for equal and a
    // NaN as unequal to itself.
    for (qsizetype i = 0; i < n; ++i)
        out << std::bit_cast<quint64>(p[i]);
}

void putList(QDataStream &out, const QList<double> &v)
{
    out << qint64(v.size());
    putDoubles(out, v.constData(), v.size());
}

void putCurve(QDataStream &out, const QLXSlmHistCurveData &c)
{
    // No piece lengths are written for the values, so the same values walked in other pieces give
    // the same bytes. Pauses carry a tag, position and length.
    out << c.name << qint64(c.values.size()) << c.values.isCompact();
    // The stored values in order and the pauses where they stand; how the
    // values are held in memory is no part of the record.
    c.values.walk(
        0, c.values.size(), [&](const double *p, qsizetype n, qsizetype) { putDoubles(out, p, n); },
        [&](qsizetype n, qsizetype at) { out << qint8('g') << qint64(at) << qint64(n); });
    const auto axis = c.times.storage();
    out << qint64(c.times.size());
    if (axis) {
        out << qint64(axis->stored.size());
        for (qint64 t : axis->stored)
            out << t;
        for (const auto &r : axis->gaps.runs())
            out << qint64(r.at) << qint64(r.count) << qint64(r.stored);
    }
}

void putSpectrum(QDataStream &out, const QLXHistCurveData &d)
{
    out << d.name << d.time.toMSecsSinceEpoch() << d.curve.name;
    putList(out, d.curve.xValues);
    putList(out, d.curve.yValues);
}
} // namespace

QByteArray recordFingerprint(const QLXHistoryData &r, bool loaded)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << loaded << r.loadError();
    // After a failed load only the outcome and the error count; the fields are not looked at.
    if (!loaded)
        return bytes;
    out << r.header << r.info << r.testStartTime << r.testDurationTime << r.testStopTime << r.startTime
        << r.stopTime << int(r.appType) << r.sensitivity << r.deviceName << r.calDate << r.sn
        << r.rangeStartText.value() << r.rangeStopText.value();
    out << qint64(r.clockJumps.size());
    for (const QLXClockJump &j : r.clockJumps)
        out << j.line << j.fromMs << j.toMs;
    const auto &curves = r.recordTimeCurves();
    out << qint64(curves.size());
    for (const auto &c : curves) {
        putCurve(out, c);
        // Curves sharing one time axis differ here from curves with equal copies of it. front() is
        // reached only when the list has an entry.
        out << c.times.sharesStorageWith(curves.front().times);
    }
    const QLXHistCurveList *list = nullptr;
    if (auto *oct = dynamic_cast<const QLXOctHistoryData *>(&r)) {
        list = &oct->curveList;
    } else if (auto *st = dynamic_cast<const QLXStatisticsHistoryData *>(&r)) {
        list = &st->curveList;
        out << st->lnType.has_value() << int(st->lnType.value_or(QLXLnType::ln))
            << st->dataType.value_or(QStringLiteral("<none>"));
    } else if (auto *fft = dynamic_cast<const QLXFFTHistoryData *>(&r)) {
        list = &fft->curveList;
        out << fft->displayContent;
    }
    if (list) {
        out << qint64(list->spectrumTable.size());
        for (size_t i = 0; i < list->spectrumTable.size(); ++i)
            putSpectrum(out, list->spectrumTable.at(i));
        out << qint64(list->spectra.size());
        for (const auto &s : list->spectra)
            putSpectrum(out, s);
    }
    return bytes;
}
