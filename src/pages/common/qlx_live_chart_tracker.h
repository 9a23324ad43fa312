#pragma once
// Keeps a live chart's trackball in place while data streams in: the chart
// is redrawn as live-values frames arrive, so after each live-data event, while
// the pointer is over the chart, the trackball is shown again at the data
// point index it last stood on (an index, not a time: the data moves under
// it). Subscribes to the data hub's live-data bus when the chart view is
// first shown; the subscription ends with the tracker (the chart view).
//
// A live chart view sets itself up once:
//   m_plot = new QCustomPlot(this);
//   m_trackball = new QLXChartTrackball(m_plot, this);   // trackballBehavior
//   m_tracker = new QLXLiveChartTracker(this, m_trackball);
// and on every rebuild replaces its series (plot->clearGraphs(), add*Series,
// legend, replot) while the three objects stay.

#include "platform/observable.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <optional>

class QLXChartTrackball;
class QWidget;

class QLXLiveChartTracker : public QObject
{
    Q_OBJECT
public:
    // `chartView` is the region whose pointer enter/leave is tracked and whose
    // first show subscribes; the tracker is its child.
    QLXLiveChartTracker(QWidget *chartView, QLXChartTrackball *trackball);
    ~QLXLiveChartTracker() override;

    // Index of the point the trackball last stood on; unset until first shown.
    std::optional<int> trackballIndex;
    // True while the pointer is over the chart view.
    Observable<bool> isMouseOver{false};

    void setTrackball(QLXChartTrackball *trackball);
    QLXChartTrackball *trackball() const { return m_trackball; }

    // Subscribes now (done by the first show); a second call changes nothing.
    void subscribe();
    // Ends the subscription (done at destruction).
    void cancel();
    bool isSubscribed() const { return bool(m_sub); }

    // Wait between a live-data event and the re-show (short in tests).
    static int &reShowDelayMs();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onLiveData();

    QPointer<QWidget> m_view;
    QPointer<QLXChartTrackball> m_trackball;
    QMetaObject::Connection m_sub;
    QMetaObject::Connection m_indexConn;
};
