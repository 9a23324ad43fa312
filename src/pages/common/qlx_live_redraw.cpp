#include "pages/common/qlx_live_redraw.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>

QLXLiveRedraw::QLXLiveRedraw(QWidget *chart, std::function<void()> draw)
    : QObject(chart), m_chart(chart), m_draw(std::move(draw))
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    // A frame is a few milliseconds; a coarse timer could slip by most of one.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &QLXLiveRedraw::drawNow);
    if (chart)
        chart->installEventFilter(this);
}

int QLXLiveRedraw::frameIntervalMs() const
{
    const QScreen *screen = m_chart ? m_chart->screen() : nullptr;
    const double hz = screen ? screen->refreshRate() : 0;
    // Some platforms report nothing or nonsense; 60 Hz is the common screen.
    return hz >= 20 && hz <= 480 ? std::max(1, int(std::floor(1000.0 / hz))) : 16;
}

void QLXLiveRedraw::request()
{
    m_dirty = true;
    schedule();
}

void QLXLiveRedraw::schedule()
{
    if (!m_dirty || m_timer->isActive() || !m_chart || !m_chart->isVisible())
        return;
    const qint64 since = m_sinceDraw.isValid() ? m_sinceDraw.elapsed() : frameIntervalMs();
    m_timer->start(int(std::max<qint64>(0, frameIntervalMs() - since)));
}

void QLXLiveRedraw::drawNow()
{
    if (!m_dirty)
        return;
    if (!m_chart || !m_chart->isVisible())
        return; // the show event asks again
    m_dirty = false;
    m_sinceDraw.start();
    if (m_draw)
        m_draw();
}

bool QLXLiveRedraw::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_chart && event->type() == QEvent::Show)
        schedule();
    return false;
}
