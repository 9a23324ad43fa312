#pragma once
// The trackball of on-screen charts: a click on the plot puts a grey 1 px
// line through the nearest data point and one tooltip for all series at that
// x, centred on the line. It reports the index of the point it stands on, and
// can be put back on a point by index, which live charts use to keep it in
// place while new data arrives. Leaving the plot hides it.

#include <QObject>
#include <QPointer>
#include <QStringList>

class QCustomPlot;
class QCPAbstractPlottable;
class QCPItemLine;
class QLXTrackballTip;

class QLXChartTrackball : public QObject
{
    Q_OBJECT
public:
    // `parent` is the chart view that keeps the trackball for its life; the
    // plot may be swapped later with setPlot when the view rebuilds it.
    explicit QLXChartTrackball(QCustomPlot *plot, QObject *parent = nullptr);
    ~QLXChartTrackball() override;

    void setPlot(QCustomPlot *plot);
    QCustomPlot *plot() const;

    // Shows the trackball at data point `index` of the first visible series
    // holding data; false (and nothing shown) when there is no such point.
    bool showAtIndex(int index);
    // Shows it at the point nearest to the plot pixel x, as a click does.
    bool showAtPixel(double x);
    // On a date-time axis: two NaN points more than a second apart are the
    // ends of a pause drawn without its seconds between; the trackball then
    // stops on every whole second between them as on a point of its own, with
    // no value. Record charts draw pauses that way.
    void setSecondSteps(bool on) { m_secondSteps = on; }
    void hide();

    bool isShown() const { return m_shown; }
    // Index of the point it stands on, -1 while hidden.
    int index() const { return m_shown ? m_index : -1; }
    // The tooltip as drawn: the x label first, then "name: value" per series.
    QStringList tooltipLines() const;
    // Pixel x of the line while shown.
    double linePixelX() const;

Q_SIGNALS:
    // The point under the trackball, on every show (click, drag or by index).
    void indexChanged(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCPAbstractPlottable *referenceSeries() const;
    bool secondSteps() const;
    void ensureItems();
    void place(double key, int index);

    QPointer<QCustomPlot> m_plot;
    // The same object, for comparing with event targets: while the plot is
    // being destroyed it is no longer a QCustomPlot, and m_plot may not be
    // read as one.
    QObject *m_plotObject = nullptr;
    QPointer<QCPItemLine> m_line;
    QPointer<QLXTrackballTip> m_tip;
    bool m_shown = false;
    bool m_dragging = false;
    bool m_secondSteps = false;
    int m_index = -1;
    double m_key = 0;
};
