/*
 * Draws the window's title bar and turns mouse input on it into window actions. QLXMainFrame lays
 * out the logo and the three buttons, while QLXTitleBarArea wraps it and filters the mouse events
 * of itself and the widgets inside it. A press is only noted; a move past the drag distance turns
 * it into a window move, and the release then decides whether the button below still sees a tap.
 * The maximise button and a double click both go through toggleMaximize(), whose `maximized` value
 * drives the button's images.
 */
#include "pages/qlx_main_frame.h"

#include "cfg/qlx_config.h"
#include "platform/ui/qlx_assets.h"
#include "utils/button/qlx_icon_button.h"

#include <QApplication>
#include <QChildEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace {
class Logo : public QWidget
{
public:
    explicit Logo(QWidget *parent) : QWidget(parent) { setFixedSize(120, 17); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Asked for at the widget's size and the screen's pixel ratio. A null pixmap leaves the
        // area empty, but the fixed size keeps the row's layout unchanged.
        const QPixmap pm =
            QLXAssets::pixmap(QStringLiteral("images/pdf_logo.png"), size(), QColor(), devicePixelRatioF());
        if (!pm.isNull())
            p.drawPixmap(0, 0, pm);
    }
};

QLXIconButton *windowButton(const QString &stem, const QString &tooltip, std::function<void()> onTap,
                            QWidget *parent)
{
    QLXIconButton::Options o;
    // A stem names a pair of images: "close" gives images/close_in.png under the pointer and
    // images/close_out.png at rest.
    o.hoverImage = QStringLiteral("images/%1_in.png").arg(stem);
    o.image = QStringLiteral("images/%1_out.png").arg(stem);
    o.tooltip = tooltip;
    o.color = Qt::black;
    o.onTap = std::move(onTap);
    return new QLXIconButton(o, parent);
}
} // namespace

QLXMainFrame::QLXMainFrame(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mainFrame"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new Logo(this), 0, Qt::AlignVCenter);
    row->addStretch(1);

    auto *group = new QWidget(this);
    group->setFixedWidth(100);
    auto *buttons = new QHBoxLayout(group);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    m_min = windowButton(
        QStringLiteral("minimize"), QStringLiteral("最小化"), [this] { minimizeWindow(); }, group);
    m_max = windowButton(
        QStringLiteral("maximize"), QStringLiteral("最大化"), [this] { toggleMaximize(); }, group);
    m_close = windowButton(
        QStringLiteral("close"), QStringLiteral("退出"), [this] { closeWindow(); }, group);
    m_min->setObjectName(QStringLiteral("minimizeButton"));
    m_max->setObjectName(QStringLiteral("maximizeButton"));
    m_close->setObjectName(QStringLiteral("closeButton"));
    // Spaced evenly over the group.
    buttons->addStretch(1);
    buttons->addWidget(m_min);
    // The ends take one share of the spare width and the gaps two, six shares in all: with 36
    // pixels to spare, 6 at each end and 12 in each gap.
    buttons->addStretch(2);
    buttons->addWidget(m_max);
    buttons->addStretch(2);
    buttons->addWidget(m_close);
    buttons->addStretch(1);
    row->addWidget(group, 0, Qt::AlignVCenter);

    ever(maximized, this, [this] { showMaximizeImages(); });
}

void QLXMainFrame::showMaximizeImages()
{
    // The image shows what the next tap does, so a maximised window gets "restore".
    const QString stem = maximized.value() ? QStringLiteral("restore") : QStringLiteral("maximize");
    m_max->setImages(QStringLiteral("images/%1_out.png").arg(stem),
                     QStringLiteral("images/%1_in.png").arg(stem));
}

void QLXMainFrame::minimizeWindow()
{
    if (QWidget *w = window())
        w->showMinimized();
}

void QLXMainFrame::toggleMaximize()
{
    QWidget *w = window();
    if (!w)
        return;
    if (w->isMaximized())
        w->showNormal();
    else
        w->showMaximized();
    // Read back from the window rather than assumed from the call made above.
    maximized.set(w->isMaximized());
}

QCoro::Task<void> QLXMainFrame::closeWindow()
{
    // The window may be deleted while the save is awaited. After the co_await only this guarded
    // pointer is used, not the frame's own members.
    QPointer<QWidget> w = window();
    auto *config = QLXConfig::to();
    if (config && config->qlxRealGlobalSetup) {
        // A save already under way is waited for too; when the file cannot
        // be written, the window's close asks what to do.
        co_await config->qlxRealGlobalSetup->syncToLocal();
    }
    if (w)
        w->close();
}

QLXTitleBarArea::QLXTitleBarArea(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("titleBar"));
    setFixedHeight(40);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    m_frame = new QLXMainFrame(this);
    row->addWidget(m_frame);
    // Runs last, when the logo and buttons exist; the child event sent while m_frame was being
    // constructed came before them. Installing the same filter twice still calls it once.
    watch(this);
}

void QLXTitleBarArea::watch(QObject *o)
{
    // Layouts are skipped without losing widgets, since a laid-out widget is a child of its parent
    // widget, not of the layout.
    if (!o->isWidgetType())
        return;
    o->installEventFilter(this);
    for (QObject *c : o->children())
        watch(c);
}

void QLXTitleBarArea::childEvent(QChildEvent *e)
{
    QWidget::childEvent(e);
    if (e->added())
        watch(e->child());
}

void QLXTitleBarArea::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor::fromRgba(0xFFF4F4F4));
}

bool QLXTitleBarArea::eventFilter(QObject *watched, QEvent *e)
{
    if (watched->isWidgetType())
        return pointerEvent(static_cast<QWidget *>(watched), e);
    return false;
}

bool QLXTitleBarArea::pointerEvent(QWidget *target, QEvent *e)
{
    QWidget *win = window();
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(e);
        if (me->button() == Qt::LeftButton) {
            // A fresh press resets the drag flags too, so nothing is left over from a drag whose
            // release never arrived here. Returning false lets a button see its press.
            m_pressed = true;
            m_dragging = false;
            m_systemMove = false;
            m_pressGlobal = me->globalPosition().toPoint();
            m_windowStart = win->pos();
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(e);
        if (!m_pressed || !(me->buttons() & Qt::LeftButton))
            return false;
        const QPoint delta = me->globalPosition().toPoint() - m_pressGlobal;
        // With a drag distance of 10, a move by (6, 3) counts 9 and is still a tap; (6, 4) counts
        // 10 and starts the drag.
        if (!m_dragging && delta.manhattanLength() < QApplication::startDragDistance())
            return false;
        if (!m_dragging) {
            m_dragging = true;
            // The window manager moves the window where it can; else we do.
            QWindow *handle = win->windowHandle();
            m_systemMove = handle && !win->isMaximized() && handle->startSystemMove();
        }
        // Counted from the start of the drag, not from the last event: a window at (100, 50) with
        // the pointer moved by (20, 15) goes to (120, 65). A maximised window stays put, yet the
        // gesture still counts as a drag.
        if (!m_systemMove && !win->isMaximized())
            win->move(m_windowStart + delta);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const bool dragged = m_dragging;
        m_pressed = m_dragging = m_systemMove = false;
        // A drag that began on a button is a move, not a tap.
        return dragged;
    }
    case QEvent::MouseButtonDblClick: {
        auto *me = static_cast<QMouseEvent *>(e);
        if (me->button() != Qt::LeftButton || qobject_cast<QLXIconButton *>(target))
            return false;
        // Returning true keeps the event from passing on to the parent widgets, whose filter would
        // toggle the window back.
        m_frame->toggleMaximize();
        return true;
    }
    default:
        return false;
    }
}
