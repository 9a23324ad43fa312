#pragma once
// Bars of an FFT spectrum: 24,000 bins over a few hundred pixels put dozens
// of bars into every pixel column. Every bin stays in the series (the
// trackball and the data read them all); only the painting reduces them, in
// one pass, to the lowest and highest bar end in each pixel column and fills
// that outline as one polygon, so no spike is lost and a redraw costs about
// as much as the plot is wide, not as many bins as it holds.

#include "utils/widgets/qlx_qcustomplot.h"

#include <QColor>
#include <QString>
#include <QVector>
#include <vector>

class QLXSpectrumBars : public QCPBars
{
public:
    QLXSpectrumBars(QCPAxis *keyAxis, QCPAxis *valueAxis, double relativeWidth);

    // Replaces the levels; the bins are rewritten in place when the
    // frequencies are those already held, as they are frame after frame.
    void setSpectrum(const QVector<double> &keys, const QVector<double> &values);
    // Sets the pixel width from the axis scale; run before every replot.
    void updateWidth();

    double selectTest(const QPointF &pos, bool onlySelectable, QVariant *details = nullptr) const override;

protected:
    void draw(QCPPainter *painter) override;

private:
    // Bar width in pixels and the bar group's shift of this series, the same for every bin.
    bool barGeometry(double *left, double *width) const;

    double m_relativeWidth;
    QVector<double> m_keys;            // the frequencies last set, shared with the caller
    double m_minKeyGap = -1;           // smallest distance between neighbouring bins, in Hz
    std::vector<double> m_low, m_high; // per pixel column, reused between draws
};

namespace qlxspectrum {
// As qlxchart::addBarSeries: upright bars from 0 over the x axis, no border,
// each `relativeWidth` of the pixel distance between neighbouring keys (at
// least 1 px), NaN values without bar.
QLXSpectrumBars *addSpectrumBars(QCustomPlot *plot, const QString &name, const QColor &color,
                                 const QVector<double> &keys, const QVector<double> &values,
                                 double relativeWidth);
} // namespace qlxspectrum
