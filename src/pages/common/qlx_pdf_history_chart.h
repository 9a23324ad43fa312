#pragma once
// Base of the report's print charts: a bare chart (no frame, toolbar or
// trackball) in a light grey square box, drawn once from the record as it
// stands and asking the capture step for its picture after its first frame.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QCustomPlot;
class QLXSlmHistCurveData;

class QLXPdfHistoryChart : public QWidget
{
    Q_OBJECT
public:
    using CaptureAction = std::function<void(int index, const QString &captureKey)>;

    int index;
    QString captureKey;
    CaptureAction onCapture;

    QCustomPlot *plot() const { return m_plot; }

protected:
    QLXPdfHistoryChart(int index, QString captureKey, CaptureAction onCapture, QWidget *parent);
    // Puts the chart into the box; called once by the subclass.
    void setPlot(QCustomPlot *plot);
    void paintEvent(QPaintEvent *e) override;

private:
    QCustomPlot *m_plot = nullptr;
    bool m_asked = false;
};

namespace qlxpdfchart {

// The level-time chart of the history charts over the window S..E, built
// from the record's curves as they stand.
QCustomPlot *levelTimeChart(const QStringList &keys, const std::vector<QLXSlmHistCurveData> &curves,
                            const QString &startText, const QString &stopText, const QString &originText);
// An empty plot in the chart area style, for the spectrum kinds.
QCustomPlot *barePlot();

} // namespace qlxpdfchart
