#pragma once
// Paces the redraw of a live chart: a meter may send frames faster than the
// screen shows them, and a chart that drew every one would starve the event
// loop. Requests mark the chart dirty; it is drawn at most once per screen
// frame, with whatever data is there by then, and not while it is hidden
// (it draws when shown again). Frames that arrive between two draws are
// never drawn; the data objects still take every one of them.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <functional>

class QTimer;
class QWidget;

class QLXLiveRedraw : public QObject
{
    Q_OBJECT
public:
    // `chart` is the widget whose visibility gates drawing (the owner);
    // `draw` replaces the series and replots.
    QLXLiveRedraw(QWidget *chart, std::function<void()> draw);

    // Asks for a draw at the next screen frame; several requests before it give one draw.
    void request();
    // True while a request waits for its draw.
    bool isPending() const { return m_dirty; }

    // The shortest time between two draws: one frame of the chart's screen.
    int frameIntervalMs() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void schedule();
    void drawNow();

    QPointer<QWidget> m_chart;
    std::function<void()> m_draw;
    QTimer *m_timer = nullptr;
    QElapsedTimer m_sinceDraw;
    bool m_dirty = false;
};
