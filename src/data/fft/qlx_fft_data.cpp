#include "data/fft/qlx_fft_data.h"

#include "data/fft/qlx_fft_convert.h"
#include "utils/qlx_logger.h"

QLXSeriesCurve *QLXFFTData::getSeries(const QString &name) const
{
    for (const auto &c : curves)
        if (c->name == name)
            return c.get();
    return nullptr;
}

namespace {
// Bin frequencies 1 .. n; every spectrum of a frame shares one list.
QList<double> binFrequencies(qsizetype n)
{
    thread_local QList<double> xs;
    if (xs.size() != n) {
        QList<double> fresh(n);
        for (qsizetype i = 0; i < n; ++i)
            fresh[i] = double(i + 1);
        xs = std::move(fresh);
    }
    return xs;
}
} // namespace

void QLXFFTData::updateCurves(const QString &name, QByteArrayView bytes, double ref)
{
    if (bytes.size() % 4 != 0) {
        qlxlog::info(QStringLiteral("FFT spectrum %1: %2 bytes is not a whole number of values")
                         .arg(name)
                         .arg(bytes.size()));
        return;
    }
    const qsizetype n = bytes.size() / 4;
    QLXSeriesCurve *c = getSeries(name);
    if (!c) {
        curves.push_back(std::make_unique<QLXSeriesCurve>(name));
        c = curves.back().get();
    }
    // The old level buffer is reused only when no reader holds it; a chart
    // that kept the list keeps its own copy untouched.
    QList<double> ys = std::move(c->yValues);
    if (!ys.isDetached() || ys.size() != n)
        ys = QList<double>(n);
    qlxfft::convertSpectrum(bytes.data(), n, ref, ys.data());
    c->setData(binFrequencies(n), std::move(ys));
}
