/*
 * Brings together events of the view, index changes of the trackball and frames from the data hub.
 * Enter and leave set isMouseOver, the trackball's signal stores the index, and each hub event
 * starts a delayed re-show that checks both before it acts.
 */
#include "pages/common/qlx_live_chart_tracker.h"

#include "data/qlx_data.h"
#include "pages/common/qlx_chart_trackball.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

QLXLiveChartTracker::QLXLiveChartTracker(QWidget *chartView, QLXChartTrackball *trackball)
    : QObject(chartView), m_view(chartView)
{
    setTrackball(trackball);
    if (chartView) {
        chartView->installEventFilter(this);
        // A view already on screen may get no further show event, so it subscribes here.
        if (chartView->isVisible())
            subscribe();
    }
}

QLXLiveChartTracker::~QLXLiveChartTracker()
{
    cancel();
}

int &QLXLiveChartTracker::reShowDelayMs()
{
    static int ms = 50;
    return ms;
}

void QLXLiveChartTracker::setTrackball(QLXChartTrackball *trackball)
{
    // The old trackball must be cut off first, or its signals would go on overwriting the index.
    // The stored index itself survives the change.
    QObject::disconnect(m_indexConn);
    m_trackball = trackball;
    if (trackball)
        m_indexConn = connect(trackball, &QLXChartTrackball::indexChanged, this,
                              [this](int index) { trackballIndex = index; });
}

void QLXLiveChartTracker::subscribe()
{
    // Every later show event lands here again; a second connection would double the re-shows.
    if (m_sub)
        return;
    QLXData *hub = QLXData::to();
    // With no hub yet, m_sub stays unset and the next show event tries again.
    if (!hub)
        return;
    m_sub = connect(&hub->realDataEventBus, &QLXRealDataEventBus::fired, this, [this](int) { onLiveData(); });
}

void QLXLiveChartTracker::cancel()
{
    QObject::disconnect(m_sub);
    m_sub = {};
}

void QLXLiveChartTracker::onLiveData()
{
    if (!isMouseOver.value())
        return;
    // Each event schedules its own re-show, after the chart rebuilt for the frame.
    QTimer::singleShot(reShowDelayMs(), this, [this] {
        // The pointer may have left meanwhile; a trackball outside the chart would linger.
        if (!isMouseOver.value() || !trackballIndex || !m_trackball)
            return;
        m_trackball->showAtIndex(*trackballIndex);
    });
}

bool QLXLiveChartTracker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        switch (event->type()) {
        case QEvent::Show:
            subscribe();
            break;
        case QEvent::Enter:
            isMouseOver.set(true);
            break;
        case QEvent::Leave:
            isMouseOver.set(false);
            break;
        default:
            break;
        }
    }
    // Returning false lets the view handle its events as usual.
    return false;
}
