#pragma once
// Bars of an FFT spectrum: 24,000 bins over a few hundred pixels put dozens
// of bars into every pixel column. Every bin stays in the series (the
// trackball and the data read them all); only the painting merges the bars
// that fall into one pixel column into the one bar that covers them all,
// which draws the same picture at a fraction of the cost.

#include <QColor>
#include <QString>
#include <QVector>

class QCustomPlot;
class QCPBars;

namespace qlxspectrum {
// As qlxchart::addBarSeries: upright bars from 0 over the x axis, no border,
// each `relativeWidth` of the pixel distance between neighbouring keys (at
// least 1 px), NaN values without bar.
QCPBars *addSpectrumBars(QCustomPlot *plot, const QString &name, const QColor &color,
                         const QVector<double> &keys, const QVector<double> &values, double relativeWidth);
} // namespace qlxspectrum
