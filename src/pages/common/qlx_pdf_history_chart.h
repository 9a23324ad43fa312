#pragma once
// Base of the report's print charts: the bare chart of a history chart view
// (no frame, toolbar or trackball) in a light grey square box, drawn once
// from the record as it stands, asking the capture step for its picture
// after its first frame. The chart is laid out at the size it prints in
// points, in the report's font, so its picture is a vector drawing that
// stays sharp at any zoom.

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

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
    // The chart as it stands, box and border included, as a vector drawing
    // of its size in points (see qlxpdf::vectorPicture); empty before the
    // chart has a size.
    QByteArray vectorPicture();

    // Text sizes of a print chart, in points at print size.
    static constexpr int kTickLabelPt = 8;
    static constexpr int kAxisTitlePt = 8;
    static constexpr int kLegendPt = 8;

protected:
    QLXPdfHistoryChart(int index, QString captureKey, CaptureAction onCapture, QWidget *parent);
    // Puts the chart into the box in the print style; called once by the subclass.
    void setPlot(QCustomPlot *plot);
    void paintEvent(QPaintEvent *e) override;

private:
    QCustomPlot *m_plot = nullptr;
    bool m_asked = false;
};

// A print chart of one record kind, holding the record and its chart settings.
template <class Data, class Cfg> class QLXRecordPdfHistoryChart : public QLXPdfHistoryChart
{
public:
    std::shared_ptr<Data> data;
    std::shared_ptr<Cfg> historyCfg;

protected:
    QLXRecordPdfHistoryChart(std::shared_ptr<Data> data, std::shared_ptr<Cfg> historyCfg, int index,
                             QString captureKey, CaptureAction onCapture, QWidget *parent)
        : QLXPdfHistoryChart(index, std::move(captureKey), std::move(onCapture), parent),
          data(std::move(data)), historyCfg(std::move(historyCfg))
    {
    }
};
