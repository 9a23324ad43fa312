#pragma once
// Helpers for the control kit's widget tests: a shown window with the
// overlay service, and clicks routed the way the window would route them.

#include "platform/ui/qlx_overlay.h"
#include "platform/ui_hooks.h"
#include "utils/widgets/qlx_ui_hooks_install.h"

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

struct KitWindow
{
    std::unique_ptr<QWidget> window;
    QLXOverlay *overlay = nullptr;

    explicit KitWindow(QSize size = QSize(1024, 768))
    {
        QLXOverlay::setAnimationsEnabled(false);
        window = std::make_unique<QWidget>();
        window->resize(size);
        installUiHooks(window.get());
        overlay = QLXOverlay::of(window.get());
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
    }
};

// Every toast while it lives, each still shown as before it came.
struct ToastRecorder
{
    QStringList texts;
    std::function<void(const QString &, int)> shown;

    ToastRecorder() : shown(UiHooks::instance().toast)
    {
        UiHooks::instance().toast = [this](const QString &text, int ms) {
            texts << text;
            if (shown)
                shown(text, ms);
        };
    }
    ~ToastRecorder() { UiHooks::instance().toast = shown; }
    ToastRecorder(const ToastRecorder &) = delete;
    ToastRecorder &operator=(const ToastRecorder &) = delete;
};

// The widget a real click at `pos` (window coordinates) would reach.
inline QWidget *widgetAt(QWidget *window, QPoint pos)
{
    QWidget *w = window->childAt(pos);
    return w ? w : window;
}

inline void clickAt(QWidget *window, QPoint pos)
{
    QWidget *w = widgetAt(window, pos);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->mapFrom(window, pos));
}

// Clicks the centre of `target` through the window's routing.
inline void clickOn(QWidget *target)
{
    QWidget *win = target->window();
    clickAt(win, target->mapTo(win, target->rect().center()));
}

inline void hover(QWidget *w)
{
    QEnterEvent enter(QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)), w->mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(w, &enter);
}

inline void unhover(QWidget *w)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave);
}

// Answers with `key` each message box that `owner` shows while this lives:
// a box runs its own event loop, so the answer comes from a timer.
class MessageBoxAnswerer
{
public:
    MessageBoxAnswerer(QWidget *owner, Qt::Key key)
    {
        QObject::connect(&m_timer, &QTimer::timeout, owner, [this, owner, key] {
            for (QMessageBox *box : owner->findChildren<QMessageBox *>())
                if (box->isVisible()) {
                    ++answered;
                    QTest::keyClick(box, key);
                }
        });
        m_timer.start(20);
    }
    int answered = 0;

private:
    QTimer m_timer;
};
