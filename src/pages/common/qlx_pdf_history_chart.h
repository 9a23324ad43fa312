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
    void paintEvent(QPaintEvent *e) override;

private:
    QCustomPlot *m_plot;
    bool m_asked = false;
};

namespace qlxpdfchart {

// The level-time chart of a record over the window S..E: date-time x axis
// from S to E, "dB" axis over the data, one line per key that names a curve
// (colour by key position), the kit's legend items.
void levelTimeChart(QCustomPlot *plot, const QStringList &keys,
                    const std::vector<QLXSlmHistCurveData> &curves, const QString &startText,
                    const QString &stopText, const QString &originText);

} // namespace qlxpdfchart
