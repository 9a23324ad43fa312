/*
 * Lays one see-through child widget over a window and shows dialogs, loading cards, pop-ups and
 * toasts with it. Each of the first three is a QLXOverlayLayer in m_layers, oldest first:
 * addLayer() places and opens it, and its close() reports to layerClosed() before the fade begins,
 * so the books are right while the picture still lingers. The overlay takes the mouse only while a
 * layer is open. Toasts are plain widgets with timers instead. The closers handed out hold guarded
 * pointers or serial numbers, so one called late or twice does nothing.
 */
#include "platform/ui/qlx_overlay.h"

#include "platform/registry.h"
#include "platform/ui/qlx_paint_rects.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <utility>

namespace {
// Shared by all overlays and read when an animation is about to start, so one already running goes
// on.
bool g_animations = true;
// The overlay that install() gave last, for of() to fall back on; it reads null once that overlay
// is destroyed.
QPointer<QLXOverlay> g_last;

// The loading card's spinning ring.
class Spinner : public QWidget
{
public:
    explicit Spinner(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(36, 36);
        auto *t = new QTimer(this);
        t->setInterval(16);
        connect(t, &QTimer::timeout, this, [this] {
            // 6 degrees every 16 ms make a full turn in 60 steps, a little under a second.
            m_angle = (m_angle + 6) % 360;
            update();
        });
        t->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The 4 pixel pen reaches 2 pixels to each side of its line, so an inset of 3 keeps the
        // ring inside the widget.
        const QRectF r = QRectF(rect()).adjusted(3, 3, -3, -3);
        p.setPen(QPen(QColor::fromRgba(0xFF020D1F), 4));
        p.drawEllipse(r);
        p.setPen(QPen(QColor::fromRgba(0xFF2196F3), 4, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, counter-clockwise when positive, so the minus
        // sign makes the 100 degree arc run clockwise.
        p.drawArc(r, -m_angle * 16, 100 * 16);
    }

private:
    int m_angle = 0;
};
} // namespace

// One thing the overlay shows. Blocking layers cover the whole overlay and
// swallow the input meant for the screen below.
class QLXOverlayLayer : public QWidget
{
public:
    // Decides how placeContent() places the content, what a press beside it does, and whether
    // Escape may close a layer that has no marked button.
    enum Kind { Panel, Loading, Popup };

    QLXOverlayLayer(QLXOverlay *overlay, Kind kind, QColor backdrop, int animationMs)
        : QWidget(overlay), m_overlay(overlay), m_kind(kind), m_backdrop(backdrop), m_animationMs(animationMs)
    {
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::StrongFocus);
        setGeometry(overlay->rect());
    }

    Kind kind() const { return m_kind; }
    bool closing() const { return m_closing; }
    // Set for panels only; when it is empty, layerClosed() leaves m_panels alone.
    QString key;
    // A child of the layer and destroyed with it. It stays null for a panel whose builder gave
    // nothing.
    QPointer<QWidget> content;
    // The control a pop-up hangs from; without one the pop-up sits in the top left corner.
    QPointer<QWidget> anchor;
    int gap = 4;
    // A pop-up that closes at any click and lets clicks beside it reach the
    // screen below, instead of swallowing them.
    bool passClicks = false;
    // Runs once at most: close() and anchorGone() both empty it before they call or post it.
    std::function<void()> onClosed;

    void open()
    {
        // Comes before show(), so the first paint finds the progress at its start, or already at 1
        // when nothing is animated.
        animate(0.0, 1.0, [] {});
        show();
        raise();
        setFocus(Qt::OtherFocusReason);
    }

    // The order matters: the layer is marked as closing, the overlay forgets it, onClosed runs,
    // and only then does the fade start. A callback that opens another layer or asks isPanelOpen()
    // therefore finds this one gone.
    void close()
    {
        if (m_closing)
            return;
        // Set before anything else is called, since layerClosed() and the callback may lead back
        // here.
        m_closing = true;
        // Gone for the screen below at once; the fade-out is only a picture.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        if (content)
            content->setAttribute(Qt::WA_TransparentForMouseEvents);
        QPointer<QLXOverlay> overlay = m_overlay;
        auto done = onClosed;
        onClosed = nullptr;
        if (overlay)
            overlay->layerClosed(this);
        if (done)
            done();
        QPointer<QLXOverlayLayer> self(this);
        animate(m_progress, 0.0, [self] {
            if (!self)
                return;
            // The press that closed it still goes on below (a drag of the
            // title bar or a divider): the press's receiver stays until its
            // release, or the window would drop the moves in between.
            if (self->m_pressHeld) {
                // mouseReleaseEvent(), or a move that finds no button down, calls finish() later.
                // Until then only the content is hidden; the layer stays shown, and a pop-up's
                // backdrop paints nothing.
                self->m_finishOnRelease = true;
                if (self->content)
                    self->content->hide();
                return;
            }
            self->finish();
        });
    }

    // The control it hangs from is being destroyed: gone at once, no fade.
    // What was to run on closing waits for the current step to end, when the
    // opener is gone for good and any guard it holds reads empty.
    void anchorGone()
    {
        // Empty when close() ran before, and then no callback is posted below.
        auto done = std::exchange(onClosed, nullptr);
        QPointer<QLXOverlay> overlay = m_overlay;
        if (!m_closing) {
            m_closing = true;
            setAttribute(Qt::WA_TransparentForMouseEvents);
            if (overlay)
                overlay->layerClosed(this);
        }
        // An animation stopped before its end does not emit finished(), so the step set by close()
        // stays out and finish() is called here instead.
        if (m_anim)
            m_anim->stop();
        m_below = nullptr;
        m_pressHeld = false;
        finish();
        // With the overlay as context, the callback is dropped if the overlay goes before it runs;
        // qApp stands in when the overlay is gone already.
        if (done)
            QTimer::singleShot(0, overlay ? static_cast<QObject *>(overlay.data()) : qApp, std::move(done));
    }

    // Uses deleteLater() because it can be called from the layer's own mouse handlers and from its
    // animation's signal, both of which still need the object when it returns.
    void finish()
    {
        m_finishOnRelease = false;
        if (content)
            content->hide();
        hide();
        deleteLater();
    }

    // The layer has no resize handler of its own, so the content must be placed again here after
    // the new geometry is set.
    void relayout()
    {
        setGeometry(parentWidget()->rect());
        placeContent();
    }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        if (!m_backdrop.alpha())
            return;
        QPainter p(this);
        QColor c = m_backdrop;
        // The backdrop's own opacity is scaled by the progress: 0.5 at a progress of 0.5 paints
        // with 0.25.
        c.setAlphaF(c.alphaF() * m_progress);
        // What repaints beneath comes through here on every frame of a live view.
        qlxpaint::fillTranslucent(p, e->region() & rect(), c);
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        e->accept();
        // Widgets in the content get their presses first, and what they ignore travels up to the
        // layer. A press that arrives here may therefore lie inside the content as well as beside
        // it.
        const bool inside = content && content->geometry().contains(e->position().toPoint());
        if (m_kind == Popup && passClicks) {
            // This press may go on below as a drag: the layer stays its
            // receiver until the release, even once it is closed.
            m_pressHeld = true;
            close(); // leaves this layer out of the window's routing
            // Looked up after close(), which made this layer transparent to the mouse and let the
            // overlay update itself, so the search can reach the screen below. A press inside the
            // content closes the pop-up but is not passed on.
            if (!inside)
                m_below = widgetBelow(e);
            if (m_below)
                forwardTo(m_below, e);
            return;
        }
        // A click beside a pop-up closes it; beside a dialog it does nothing.
        if (m_kind == Popup && !inside)
            close();
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        e->accept();
        // Lets a drag that began with the closing press go on in the widget that received it.
        if (m_below)
            forwardTo(m_below, e);
        if (m_pressHeld && e->buttons() == Qt::NoButton) {
            m_pressHeld = false; // the release went elsewhere
            if (m_finishOnRelease)
                finish();
        }
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        e->accept();
        m_pressHeld = false;
        // The press went below, so the rest of the click goes there too.
        if (QPointer<QWidget> below = std::exchange(m_below, nullptr))
            forwardTo(below, e);
        if (m_finishOnRelease)
            finish();
    }
    // QWidget's own version calls mousePressEvent(), which would treat the second click as another
    // press beside the content.
    void mouseDoubleClickEvent(QMouseEvent *e) override { e->accept(); }
    void wheelEvent(QWheelEvent *e) override { e->accept(); }
    void keyPressEvent(QKeyEvent *e) override
    {
        // Accepted whatever the key is, so that none travels up to the window. Escape goes to the
        // overlay instead of close(), because a marked button in the top layer comes first.
        e->accept();
        if (e->key() == Qt::Key_Escape && m_overlay)
            m_overlay->escape();
    }

private:
    // childAt() skips widgets that are transparent to the mouse. The window itself is the answer
    // where no child lies at the point, and null where this layer is still the one found, so that
    // an event is not sent back to it.
    QWidget *widgetBelow(QMouseEvent *e)
    {
        QWidget *win = window();
        const QPoint at = mapTo(win, e->position().toPoint());
        QWidget *below = win->childAt(at);
        if (!below)
            below = win;
        return below == this ? nullptr : below;
    }
    void forwardTo(QWidget *target, QMouseEvent *e)
    {
        // The position is worked out again in the target's coordinates, while the global position,
        // buttons and modifiers stay as they were. sendEvent() delivers before it returns, so the
        // copy can live on the stack.
        const QPoint at = target->mapFromGlobal(e->globalPosition().toPoint());
        QMouseEvent copy(e->type(), QPointF(at), e->scenePosition(), e->globalPosition(), e->button(),
                         e->buttons(), e->modifiers(), e->pointingDevice());
        QApplication::sendEvent(target, &copy);
    }

    void placeContent()
    {
        if (!content)
            return;
        // The part of the way still to go. At a progress of 0.25 it is 0.75: a pop-up stands 6
        // pixels above its place and a panel 18 below, and both slide in as it falls to 0. A
        // loading card ignores it.
        const qreal lift = (1.0 - m_progress);
        if (m_kind == Popup) {
            const QSize s = content->size();
            QPoint pos;
            if (anchor) {
                // Goes by way of the window because the anchor is not a child of the overlay, and
                // mapTo() needs a common ancestor. The anchor must therefore be in the overlay's
                // window.
                const QPoint tl = anchor->mapTo(parentWidget()->window(), QPoint(0, 0));
                const QPoint inOverlay = parentWidget()->mapFrom(parentWidget()->window(), tl);
                // Centred under the anchor: one at x 100 and 40 wide puts content 100 wide at 100
                // + (40 - 100) / 2 = 70.
                pos = QPoint(inOverlay.x() + (anchor->width() - s.width()) / 2,
                             inOverlay.y() + anchor->height() + gap);
                // No room below: open above the control rather than over it.
                if (pos.y() + s.height() > height() && inOverlay.y() - gap - s.height() >= 0)
                    pos.setY(inOverlay.y() - gap - s.height());
            }
            // Keeps the pop-up inside the layer: at a width of 800, content 100 wide goes no
            // further right than 700. The inner max() stops the upper bound from falling below 0,
            // which std::clamp does not allow, so content wider than the layer starts at 0.
            pos.setX(std::clamp(pos.x(), 0, std::max(0, width() - s.width())));
            pos.setY(std::clamp(pos.y(), 0, std::max(0, height() - s.height())));
            content->move(pos.x(), pos.y() - int(8 * lift));
        } else if (m_kind == Panel) {
            content->setGeometry(rect().translated(0, int(24 * lift)));
        } else {
            content->move((width() - content->width()) / 2, (height() - content->height()) / 2);
        }
    }

    void animate(qreal from, qreal to, std::function<void()> finished)
    {
        // One animation at a time: a close() during the opening stops that run and goes on from
        // the progress it had reached.
        if (m_anim) {
            m_anim->stop();
            m_anim->deleteLater();
        }
        // The finished step runs before this returns, so close() on such a layer also hides it
        // within the same call, unless a press is still held.
        if (!g_animations || m_animationMs <= 0) {
            setProgress(to);
            finished();
            return;
        }
        m_anim = new QVariantAnimation(this);
        m_anim->setStartValue(from);
        m_anim->setEndValue(to);
        // The time shrinks with the distance: 200 ms from a progress of 0.5 to 0 gives 100 + 1 =
        // 101 ms. The added 1 keeps the duration above zero when there is no distance left.
        m_anim->setDuration(int(m_animationMs * std::abs(to - from)) + 1);
        m_anim->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_anim, &QVariantAnimation::valueChanged, this,
                [this](const QVariant &v) { setProgress(v.toReal()); });
        connect(m_anim, &QVariantAnimation::finished, this, std::move(finished));
        m_anim->start();
    }

    void setProgress(qreal p)
    {
        m_progress = p;
        placeContent();
        update();
    }

    QPointer<QLXOverlay> m_overlay;
    Kind m_kind;
    QColor m_backdrop;
    int m_animationMs;
    // 0 is closed and 1 fully open; it drives both the backdrop's opacity and the content's
    // offset.
    qreal m_progress = 0;
    bool m_closing = false;
    QPointer<QVariantAnimation> m_anim;
    QPointer<QWidget> m_below;      // receives the rest of a click that closed a passClicks pop-up
    bool m_pressHeld = false;       // a press that closed a passClicks pop-up, not yet released
    bool m_finishOnRelease = false; // closed, waiting for that release to go
};

QLXOverlay::QLXOverlay(QWidget *window) : QWidget(window), m_window(window)
{
    setObjectName(QStringLiteral("qlxOverlay"));
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(window->rect());
    // The window's own events tell the overlay of a new size, of new children and of an unused
    // Escape.
    window->installEventFilter(this);
    m_toastTimer = new QTimer(this);
    m_toastTimer->setSingleShot(true);
    connect(m_toastTimer, &QTimer::timeout, this, &QLXOverlay::dropToast);
    m_lastingTimer = new QTimer(this);
    m_lastingTimer->setSingleShot(true);
    connect(m_lastingTimer, &QTimer::timeout, this, &QLXOverlay::dropLastingToast);
    // No layer exists yet, so this lets the mouse through before the overlay is first shown.
    updateInputTransparency();
    show();
}

// A window has one overlay: a direct child with the object name is used again, and a repeated call
// only makes it the fallback of of().
QLXOverlay *QLXOverlay::install(QWidget *window)
{
    if (auto *existing =
            window->findChild<QLXOverlay *>(QStringLiteral("qlxOverlay"), Qt::FindDirectChildrenOnly)) {
        g_last = existing;
        return existing;
    }
    auto *o = new QLXOverlay(window);
    g_last = o;
    return o;
}

// Looks in the window that holds w, and falls back to the overlay installed last when w is null or
// its window has none. The result is null when that one is gone or none was installed.
QLXOverlay *QLXOverlay::of(const QWidget *w)
{
    if (w) {
        if (QWidget *win = w->window())
            if (auto *o =
                    win->findChild<QLXOverlay *>(QStringLiteral("qlxOverlay"), Qt::FindDirectChildrenOnly))
                return o;
    }
    return g_last;
}

void QLXOverlay::setAnimationsEnabled(bool on)
{
    g_animations = on;
}
bool QLXOverlay::animationsEnabled()
{
    return g_animations;
}

bool QLXOverlay::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_window && e->type() == QEvent::Resize)
        setGeometry(m_window->rect());
    // A child added later would lie above the overlay. The event comes while that child is still
    // being set up, so raising waits for the next turn of the event loop.
    if (watched == m_window && e->type() == QEvent::ChildAdded)
        QTimer::singleShot(0, this, [this] { raise(); });
    // An Escape nobody below took: it is the top pop-up's or dialog's.
    if (watched == m_window && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(e)->key() == Qt::Key_Escape && escape())
        return true;
    return QWidget::eventFilter(watched, e);
}

void QLXOverlay::resizeEvent(QResizeEvent *)
{
    // Everything that is placed by size follows from here, since eventFilter() gives the overlay
    // each new size of the window.
    for (auto &l : m_layers)
        if (l)
            l->relayout();
    placeToast();
    placeLastingToast();
}

void QLXOverlay::updateInputTransparency()
{
    // A layer that is closing does not count, so a fading picture holds back no click.
    bool blocking = false;
    for (auto &l : m_layers)
        if (l && !l->closing())
            blocking = true;
    // With only a toast (or nothing) shown, clicks go to the screen below.
    setAttribute(Qt::WA_TransparentForMouseEvents, !blocking);
    raise();
}

void QLXOverlay::addLayer(QLXOverlayLayer *layer)
{
    // Listed first, so that updateInputTransparency() counts it and the overlay starts to take the
    // mouse. It is laid out before open() shows it, and the toast is raised last because open()
    // put the layer on top.
    m_layers.push_back(layer);
    updateInputTransparency();
    layer->relayout();
    layer->open();
    if (m_toast)
        m_toast->raise();
}

void QLXOverlay::layerClosed(QLXOverlayLayer *layer)
{
    // Also sweeps out entries whose layer has been destroyed.
    std::erase_if(m_layers, [layer](const QPointer<QLXOverlayLayer> &l) { return !l || l == layer; });
    // The key is removed only while it still names this layer, so a newer panel under the same key
    // keeps its entry.
    if (!layer->key.isEmpty() && m_panels.value(layer->key) == layer)
        m_panels.remove(layer->key);
    updateInputTransparency();
    // Give the keyboard back to the topmost layer still open.
    for (auto it = m_layers.rbegin(); it != m_layers.rend(); ++it)
        if (*it && !(*it)->closing()) {
            (*it)->setFocus(Qt::OtherFocusReason);
            break;
        }
}

QLXOverlay::Closer QLXOverlay::closerFor(QLXOverlayLayer *layer)
{
    QPointer<QLXOverlayLayer> p(layer);
    return [p] {
        if (p)
            p->close();
    };
}

QLXOverlay::Closer QLXOverlay::openPanel(const QString &key, const Builder &builder,
                                         const PanelOptions &options)
{
    // One panel for each key: the old one is closed, and its onClosed has run, before the new one
    // is built.
    if (auto old = m_panels.value(key))
        old->close();
    auto *layer = new QLXOverlayLayer(this, QLXOverlayLayer::Panel, panelBackdrop(), options.animationMs);
    layer->key = key;
    layer->onClosed = options.onClosed;
    // Made before the content, so that the builder can connect its buttons to it.
    Closer close = closerFor(layer);
    // Without a builder, or when it returns null, the panel is a backdrop alone, which Escape or
    // the closer still closes.
    QWidget *content = builder ? builder(close) : nullptr;
    if (content) {
        // setParent() hides a widget, so it needs show() again; it appears once the layer does.
        content->setParent(layer);
        content->show();
        layer->content = content;
    }
    m_panels.insert(key, layer);
    addLayer(layer);
    return close;
}

bool QLXOverlay::isPanelOpen(const QString &key) const
{
    // False from the moment the panel starts to close, since layerClosed() removes the key before
    // the fade.
    return !m_panels.value(key).isNull();
}

QStringList QLXOverlay::openPanelKeys() const
{
    // Taken from m_layers and not from m_panels, so the keys come in the order the panels were
    // opened.
    QStringList keys;
    for (auto &l : m_layers)
        if (l && !l->closing() && l->kind() == QLXOverlayLayer::Panel)
            keys << l->key;
    return keys;
}

QWidget *QLXOverlay::panelContent(const QString &key) const
{
    auto l = m_panels.value(key);
    // Null both when no such panel is open and when it was built without content.
    return l ? l->content.data() : nullptr;
}

QLXOverlay::Closer QLXOverlay::showToast(const QString &text, int durationMs)
{
    // Only one short toast is shown at a time; a new one replaces it whatever time it had left.
    if (m_toast)
        m_toast->deleteLater();
    auto *label = new QLabel(this);
    label->setObjectName(QStringLiteral("qlxToast"));
    // Text that looks like markup is shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = QApplication::font();
    f.setPixelSize(17);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("QLabel#qlxToast { color: white; background: rgba(0,0,0,138);"
                                        " border-radius: 8px; padding: 5px 14px 7px 14px; }"));
    label->adjustSize();
    m_toast = label;
    m_toastText = text;
    m_toastDuration = durationMs;
    // Ties the closer to this toast: once a second toast has raised the serial from 1 to 2, the
    // first one's closer no longer matches and leaves the second alone.
    const quint64 serial = ++m_toastSerial;
    placeToast();
    label->show();
    label->raise();
    // Restarts a timer that is still running, so the earlier toast's time cannot cut this one
    // short. A negative duration counts as 0.
    m_toastTimer->start(std::max(0, durationMs));
    QPointer<QLXOverlay> self(this);
    return [self, serial] {
        if (self && self->m_toastSerial == serial)
            self->dropToast();
    };
}

void QLXOverlay::dropToast()
{
    // A toast dropped by its closer must not leave a timer running.
    m_toastTimer->stop();
    if (m_toast)
        m_toast->deleteLater();
    // The label lives on until the event loop deletes it; cleared here, the getters report nothing
    // from now on.
    m_toast = nullptr;
    m_toastText.clear();
    m_toastDuration = 0;
}

void QLXOverlay::placeToast()
{
    if (!m_toast)
        return;
    m_toast->setMaximumWidth(std::max(100, width() - 40));
    m_toast->adjustSize();
    // In an overlay 640 high, a toast 40 high goes to int(600 * 0.9) = 540 from the top.
    const QSize s = m_toast->size();
    // Alignment 0.8 between the top (-1) and the bottom (1): nine tenths down.
    m_toast->move((width() - s.width()) / 2, int((height() - s.height()) * 0.9));
}

QLXOverlay::Closer QLXOverlay::showLastingToast(const QString &text, int durationMs)
{
    dropLastingToast();
    if (!m_window)
        return [] {};
    // A child of the window and not of the overlay: while no layer is open the overlay and its
    // children are transparent to the mouse, and the close button could not be clicked.
    auto *box = new QWidget(m_window);
    box->setObjectName(QStringLiteral("qlxLastingToast"));
    // Lets a plain QWidget draw the background from its style sheet.
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("QWidget#qlxLastingToast { background: rgba(0,0,0,160);"
                                      " border-radius: 8px; }"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(14, 6, 8, 8);
    row->setSpacing(10);
    auto *label = new QLabel(box);
    label->setObjectName(QStringLiteral("qlxLastingToastText"));
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QFont f = QApplication::font();
    f.setPixelSize(17);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    row->addWidget(label, 1, Qt::AlignVCenter);
    auto *close = new QPushButton(QStringLiteral("\u00D7"), box);
    close->setObjectName(QStringLiteral("qlxLastingToastClose"));
    close->setCursor(Qt::PointingHandCursor);
    // A click on it leaves the keyboard where it was.
    close->setFocusPolicy(Qt::NoFocus);
    close->setFixedSize(22, 22);
    close->setToolTip(trKey(QStringLiteral("关闭")));
    close->setStyleSheet(QStringLiteral("QPushButton { color: white; background: transparent; border: none;"
                                        " font-size: 18px; } QPushButton:hover { color: #2196F3; }"));
    row->addWidget(close, 0, Qt::AlignTop);
    // It goes with the overlay, though it lives in the window.
    connect(this, &QObject::destroyed, box, &QObject::deleteLater);
    m_lasting = box;
    m_lastingClose = close;
    m_lastingText = text;
    m_lastingDuration = durationMs;
    // Counted apart from the short toasts, so that neither kind makes the other's closers stale.
    const quint64 serial = ++m_lastingSerial;
    QPointer<QLXOverlay> self(this);
    connect(close, &QPushButton::clicked, this, [self, serial] {
        if (self && self->m_lastingSerial == serial)
            self->dropLastingToast();
    });
    placeLastingToast();
    box->show();
    box->raise();
    m_lastingTimer->start(std::max(0, durationMs));
    return [self, serial] {
        if (self && self->m_lastingSerial == serial)
            self->dropLastingToast();
    };
}

void QLXOverlay::dropLastingToast()
{
    m_lastingTimer->stop();
    if (m_lasting) {
        // Hidden at once, since deleteLater() takes it away only when the event loop gets to it.
        m_lasting->hide();
        m_lasting->deleteLater();
    }
    m_lasting = nullptr;
    m_lastingClose = nullptr;
    m_lastingText.clear();
    m_lastingDuration = 0;
}

void QLXOverlay::placeLastingToast()
{
    if (!m_lasting || !m_window)
        return;
    const QSize area = m_window->size();
    m_lasting->setMaximumWidth(std::max(120, area.width() - 40));
    m_lasting->adjustSize();
    // In a window 600 high, a box 40 high goes to int(560 * 0.8) = 448, where a short toast of
    // that height would be at 504.
    const QSize s = m_lasting->size();
    // Above the short toasts' place, so that both can be read.
    m_lasting->move((area.width() - s.width()) / 2, int((area.height() - s.height()) * 0.8));
}

QString QLXOverlay::currentLastingToastText() const
{
    return m_lasting ? m_lastingText : QString();
}

int QLXOverlay::currentLastingToastDuration() const
{
    return m_lasting ? m_lastingDuration : 0;
}

QWidget *QLXOverlay::lastingToastCloseButton() const
{
    return m_lastingClose;
}

QString QLXOverlay::currentToastText() const
{
    return m_toast ? m_toastText : QString();
}
int QLXOverlay::currentToastDuration() const
{
    return m_toast ? m_toastDuration : 0;
}
QLabel *QLXOverlay::toastLabel() const
{
    return m_toast;
}

QLXOverlay::Closer QLXOverlay::showLoading(const QString &key, std::function<void()> onCancel,
                                           std::shared_ptr<const Observable<QString>> detail)
{
    // With 0 ms the card comes and goes without a fade.
    auto *layer = new QLXOverlayLayer(this, QLXOverlayLayer::Loading, QColor(0x9E, 0x9E, 0x9E, 128), 0);
    auto *card = new QWidget(layer);
    card->setObjectName(QStringLiteral("qlxLoadingCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("QWidget#qlxLoadingCard { background: white; border-radius: 8px; }"));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(15, 15, 15, 15);
    col->setSpacing(10);
    col->addWidget(new Spinner(card), 0, Qt::AlignHCenter);
    auto *label = new QLabel(card);
    label->setObjectName(QStringLiteral("qlxLoadingText"));
    label->setTextFormat(Qt::PlainText);
    QFont f = QApplication::font();
    f.setPixelSize(16);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: black;"));
    label->setText(trKey(key));
    // The label is the context, so the watch ends with it; until then the text follows a change of
    // language.
    ever(Registry::locale(), label, [label, key] { label->setText(trKey(key)); });
    col->addWidget(label, 0, Qt::AlignHCenter);
    // The base height for the ring and the text. Each further row adds its own height and the
    // spacing of 10: a button 28 high makes 95 + 10 + 28 = 133.
    int height = 95;
    int width = label->sizeHint().width();
    QLabel *detailLabel = nullptr;
    if (detail) {
        detailLabel = new QLabel(card);
        detailLabel->setObjectName(QStringLiteral("qlxLoadingDetail"));
        detailLabel->setTextFormat(Qt::PlainText);
        detailLabel->setAlignment(Qt::AlignHCenter);
        QFont df = QApplication::font();
        df.setPixelSize(13);
        detailLabel->setFont(df);
        detailLabel->setStyleSheet(QStringLiteral("color: #666666;"));
        col->addWidget(detailLabel, 0, Qt::AlignHCenter);
    }
    if (onCancel) {
        // What waits on the meter can be given up: the button and Escape stop it.
        auto *cancel = new QPushButton(card);
        cancel->setObjectName(QStringLiteral("qlxLoadingCancel"));
        cancel->setCursor(Qt::PointingHandCursor);
        cancel->setFocusPolicy(Qt::NoFocus);
        QFont bf = QApplication::font();
        bf.setPixelSize(14);
        cancel->setFont(bf);
        cancel->setStyleSheet(QStringLiteral(
            "QPushButton { color: #333333; background: white; border: 1px solid #C8C8C8; border-radius: 4px;"
            " padding: 4px 18px; } QPushButton:hover { color: #2196F3; border-color: #2196F3; }"));
        cancel->setText(trKey(QStringLiteral("取消")));
        ever(Registry::locale(), cancel, [cancel] { cancel->setText(trKey(QStringLiteral("取消"))); });
        QPointer<QLXOverlayLayer> self(layer);
        connect(cancel, &QPushButton::clicked, card, [self, onCancel] {
            // A second click while the card is closing does nothing, so onCancel runs once at
            // most.
            if (!self || self->closing())
                return;
            // Closed before onCancel runs, so the callback no longer finds this card among the
            // open layers.
            self->close();
            onCancel();
        });
        // escape() looks for this mark and presses the button, so the key and the click take the
        // same path.
        markEscape(cancel, EscapeRole::cancel);
        col->addWidget(cancel, 0, Qt::AlignHCenter);
        height += 10 + cancel->sizeHint().height();
        width = std::max(width, cancel->sizeHint().width());
    }
    card->setFixedHeight(height);
    // The 30 are the left and right margins of 15. A text 60 wide needs 90 and gets the minimum of
    // 120.
    card->setMinimumWidth(std::max(120, width + 30));
    card->adjustSize();
    // Must be set before show() below, whose relayout() places the layer's content.
    layer->content = card;
    if (detailLabel) {
        // The line grows and shrinks with its text; the card stays centred.
        const int baseHeight = height;
        // Holds a share of detail, so the observable lives as long as it is watched. Plain
        // pointers do for the layer and the card, because the watch ends with detailLabel, which
        // is destroyed with them.
        const auto show = [layer, card, detailLabel, detail, baseHeight] {
            const QString &text = detail->value();
            detailLabel->setText(text);
            detailLabel->setVisible(!text.isEmpty());
            card->setFixedHeight(text.isEmpty() ? baseHeight
                                                : baseHeight + 10 + detailLabel->sizeHint().height());
            card->adjustSize();
            layer->relayout();
        };
        // Run once by hand for the present text, since ever() reports only later changes.
        show();
        ever(*detail, detailLabel, show);
    }
    addLayer(layer);
    return closerFor(layer);
}

bool QLXOverlay::isLoading() const
{
    for (auto &l : m_layers)
        if (l && !l->closing() && l->kind() == QLXOverlayLayer::Loading)
            return true;
    return false;
}

QLXOverlay::Closer QLXOverlay::showPopup(QWidget *anchor, QWidget *content, std::function<void()> onClosed,
                                         int gap, int animationMs, PopupClicks clicks)
{
    auto *layer = new QLXOverlayLayer(this, QLXOverlayLayer::Popup, Qt::transparent, animationMs);
    layer->anchor = anchor;
    layer->gap = gap;
    layer->passClicks = clicks == PopupClicks::passBelow;
    layer->onClosed = std::move(onClosed);
    // The layer takes the content over and destroys it when it goes, so each call needs a widget
    // of its own. It must not be null.
    content->setParent(layer);
    // Sized before addLayer(), because placeContent() works from the size it finds.
    content->adjustSize();
    content->show();
    layer->content = content;
    // When the anchor goes, the pop-up goes with it through anchorGone().
    if (anchor)
        connect(anchor, &QObject::destroyed, layer, [layer] { layer->anchorGone(); });
    addLayer(layer);
    return closerFor(layer);
}

bool QLXOverlay::hasPopup() const
{
    for (auto &l : m_layers)
        if (l && !l->closing() && l->kind() == QLXOverlayLayer::Popup)
            return true;
    return false;
}

void QLXOverlay::markEscape(QWidget *control, EscapeRole role)
{
    // Kept as a dynamic property, so any widget can be marked without a class of its own.
    if (control)
        control->setProperty("qlxEscape", int(role));
}

namespace {
QWidget *escapeControl(QWidget *content, QLXOverlay::EscapeRole role)
{
    if (!content)
        return nullptr;
    // Takes the first match among the descendants; content itself is not looked at. isVisibleTo()
    // asks whether the widget would show if content did, so a button hidden by its dialog is
    // passed over, as is a disabled one.
    for (QWidget *w : content->findChildren<QWidget *>())
        if (w->property("qlxEscape").toInt() == int(role) && w->isVisibleTo(content) && w->isEnabled())
            return w;
    return nullptr;
}

// A press and release in the middle of the control, as a click would give.
void pressControl(QWidget *control)
{
    // The press may run a handler that destroys the control, and then no release is sent.
    QPointer<QWidget> guard(control);
    const QPointF at = QRectF(control->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, control->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(control, &press);
    if (!guard)
        return;
    QMouseEvent release(QEvent::MouseButtonRelease, at, guard->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(guard, &release);
}
} // namespace

// Acts on the topmost layer that is not closing, and tells whether the key was used. A control
// marked cancel comes first, then one marked close, and without either the layer closes itself.
bool QLXOverlay::escape()
{
    QLXOverlayLayer *top = nullptr;
    for (auto it = m_layers.rbegin(); it != m_layers.rend() && !top; ++it)
        if (*it && !(*it)->closing())
            top = *it;
    if (!top)
        return false;
    QWidget *control = escapeControl(top->content, EscapeRole::cancel);
    // A loading layer without a way out keeps Escape from what lies below.
    if (top->kind() == QLXOverlayLayer::Loading && !control)
        return false;
    if (!control)
        control = escapeControl(top->content, EscapeRole::close);
    // Pressed like a click, so the button's own handler runs, such as the one that calls onCancel
    // for a loading card.
    if (control)
        pressControl(control);
    else
        top->close();
    return true;
}
