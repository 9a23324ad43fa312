#pragma once
// Base of the report's print charts: the bare chart of a history chart view
// (no frame, toolbar or trackball) in a light grey square box, drawn once
// from the record as it stands, asking the capture step for its picture
// after its first frame.

#include <QString>
#include <QWidget>
#include <functional>

class QCustomPlot;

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
