#pragma once
// The program's own title bar: the drag area across the top of the window
// and, inside it, the logo and the minimise, maximise-or-restore and close
// buttons.

#include "platform/observable.h"

#include <QCoro/QCoroTask>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class QLXIconButton;

class QLXMainFrame : public QWidget
{
    Q_OBJECT
public:
    explicit QLXMainFrame(QWidget *parent = nullptr);

    // Set after every maximise or restore done here, from the window's state.
    Observable<bool> maximized{false};

    QLXIconButton *minimizeButton() const { return m_min; }
    QLXIconButton *maximizeButton() const { return m_max; }
    QLXIconButton *closeButton() const { return m_close; }

    void minimizeWindow();
    void toggleMaximize();
    // Writes the live view configurations completely, then closes the window.
    QCoro::Task<void> closeWindow();

private:
    void showMaximizeImages();

    QLXIconButton *m_min = nullptr;
    QLXIconButton *m_max = nullptr;
    QLXIconButton *m_close = nullptr;
};

// The 40-pixel title bar area: pressing and dragging anywhere on it, its
// buttons included, moves the window; a double click beside the buttons
// maximises or restores it.
class QLXTitleBarArea : public QWidget
{
    Q_OBJECT
public:
    explicit QLXTitleBarArea(QWidget *parent = nullptr);
    QLXMainFrame *frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void childEvent(QChildEvent *e) override;

private:
    void watch(QObject *o);
    bool pointerEvent(QWidget *target, QEvent *e);

    QLXMainFrame *m_frame = nullptr;
    bool m_pressed = false;
    bool m_dragging = false;
    bool m_systemMove = false;
    QPoint m_pressGlobal;
    QPoint m_windowStart;
};
