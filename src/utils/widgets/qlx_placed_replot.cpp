/*
 * Filters the events of a new plot so that resizes before its first paint only set the viewport,
 * and that paint triggers the one full drawing.
 */
#include "utils/widgets/qlx_placed_replot.h"

#include "utils/widgets/qlx_qcustomplot.h"

#include <QEvent>

namespace {
class PlacedReplot : public QObject
{
public:
    explicit PlacedReplot(QCustomPlot *plot) : QObject(plot), m_plot(plot) { plot->installEventFilter(this); }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o != m_plot)
            return false;
        switch (e->type()) {
        case QEvent::Resize:
            // What its own resize does, less the drawing.
            m_plot->setViewport(m_plot->rect());
            m_plot->update();
            // Stops the plot's own resize handler, which would replot.
            return true;
        case QEvent::Paint:
            m_plot->removeEventFilter(this);
            deleteLater();
            m_plot->setViewport(m_plot->rect());
            // Draws into the buffers now but queues the refresh, as a direct repaint would
            // re-enter painting.
            m_plot->replot(QCustomPlot::rpQueuedRefresh);
            return false;
        default:
            return false;
        }
    }

private:
    QCustomPlot *m_plot;
};
} // namespace

namespace qlxplot {
void replotWhenPlaced(QCustomPlot *plot)
{
    if (plot)
        new PlacedReplot(plot);
}
} // namespace qlxplot
