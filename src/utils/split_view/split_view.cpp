/*
 * Stacks one widget per area of a controller in a column, with a draggable strip between
 * neighbours. Mouse events on a strip go to the view, which turns the pointer position into a
 * distance, lets SplitDividerUtil::move change the areas and then has the controller emit changed.
 * That signal, a resize or a show leads to relayout, which fits the sizes, builds or hides widgets
 * and sets their geometry. The view keeps the drag and hover state and passes it to the strips as
 * flags, which start their colour animations. One view must release a controller before another
 * can take it.
 */
#include "utils/split_view/split_view.h"

#include "utils/qlx_logger.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

SplitViewThemeData::SplitViewThemeData(double thickness, std::optional<SplitDividerPainter> painter)
    : dividerThickness(thickness), dividerPainter(std::move(painter))
{
    if (thickness < 0)
        throw SplitArgumentError(QStringLiteral("dividerThickness"),
                                 QStringLiteral("The value cannot be negative: %1.").arg(thickness));
}

SplitViewTheme::SplitViewTheme(SplitViewThemeData data, QWidget *child, QWidget *parent)
    : QWidget(parent), m_data(std::move(data))
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    if (child)
        l->addWidget(child);
}

// Each view below is reached through its controller's changed signal, so it lays out with the new
// thickness and its dividers look up the painter again. A view without a controller has nothing to
// lay out and is passed over.
void SplitViewTheme::setData(SplitViewThemeData data)
{
    m_data = std::move(data);
    // Readers below follow the new data.
    for (auto *v : findChildren<SplitView *>())
        QMetaObject::invokeMethod(v, [v] { v->controller() ? v->controller()->notifyListeners() : void(); });
}

// The search starts at the parent, so the nearest theme above w wins. If there is none, or w is
// null, the result is the default: thickness 10 and no painter.
SplitViewThemeData SplitViewTheme::of(const QWidget *w)
{
    for (const QWidget *p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto *t = qobject_cast<const SplitViewTheme *>(p))
            return t->data();
    return SplitViewThemeData();
}

SplitDivider::SplitDivider(SplitView *view, int index) : QWidget(view), m_view(view), m_index(index)
{
    setCursor(Qt::SizeVerCursor);
    setAttribute(Qt::WA_Hover);
    m_painter = view->theme().dividerPainter;
}

QColor SplitDivider::currentColor() const
{
    if (!m_painter)
        return Qt::transparent;
    // Without a range for key 0 the colour is fixed. With one, each channel is mixed by m_t: alpha
    // 51 to 255 at m_t 0.5 gives 51 + 204 * 0.5 = 153.
    auto it = m_painter->animatableValues.find(0);
    if (it == m_painter->animatableValues.end())
        return m_painter->backgroundColor;
    const QColor a = it->second.first, b = it->second.second;
    auto mix = [this](int x, int y) { return int(std::lround(x + (y - x) * m_t)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                  mix(a.alpha(), b.alpha()));
}

void SplitDivider::run(bool forward)
{
    if (!m_painter || !m_painter->animated)
        return;
    if (m_anim)
        m_anim->stop();
    auto *anim = new QVariantAnimation(this);
    // Starting from the current progress keeps the colour from jumping when the direction changes
    // halfway.
    anim->setStartValue(m_t);
    anim->setEndValue(forward ? 1.0 : 0.0);
    anim->setDuration(m_painter->animationDuration);
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_t = v.toReal();
        update();
    });
    m_anim = anim;
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

// The old flags are compared with the new ones, so a repeated call with the same state starts no
// animation. The end of a drag is tested before the highlight, and at most one animation starts
// per call.
void SplitDivider::setFlags(bool drag, bool high)
{
    const bool wasDragging = dragging;
    const bool wasHigh = highlighted;
    const auto painter = m_view->theme().dividerPainter;
    if (!(painter == m_painter))
        m_painter = painter;
    dragging = drag;
    highlighted = high;
    if (wasDragging && !drag)
        run(false);
    else if (!wasHigh && high)
        run(true);
    else if (wasHigh && !high)
        run(false);
    update();
}

void SplitDivider::paintEvent(QPaintEvent *)
{
    if (!m_painter)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), currentColor());
}

void SplitDivider::enterEvent(QEnterEvent *)
{
    // A divider without a painter has no colour to change, so it does not report hovering. It can
    // still be dragged.
    if (m_painter)
        m_view->dividerHovered(m_index);
}

void SplitDivider::leaveEvent(QEvent *)
{
    if (m_painter)
        m_view->dividerHovered(std::nullopt);
}

void SplitDivider::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // The global position is kept because the divider moves under the pointer during a drag, which
    // would distort differences between local positions.
    m_lastGlobalY = e->globalPosition().y();
    m_view->dividerPressed(m_index, e->position().y());
}

void SplitDivider::mouseMoveEvent(QMouseEvent *e)
{
    if (!(e->buttons() & Qt::LeftButton))
        return;
    const double gy = e->globalPosition().y();
    const double dy = gy - m_lastGlobalY;
    m_lastGlobalY = gy;
    m_view->dividerDragged(m_index, mapTo(m_view, e->position()).y(), dy);
}

void SplitDivider::mouseReleaseEvent(QMouseEvent *)
{
    m_view->dividerReleased();
}

SplitView::SplitView(SplitViewController *controller, AreaBuilder areaBuilder, QWidget *parent)
    : QWidget(parent), m_builder(std::move(areaBuilder))
{
    take(controller);
}

SplitView::~SplitView()
{
    release();
}

void SplitView::take(SplitViewController *c)
{
    const quintptr me = reinterpret_cast<quintptr>(this);
    // The view's address marks it as the owner. The check comes before anything is stored, so a
    // refused controller is neither marked nor listened to.
    if (c && c->ownerHash && *c->ownerHash != me)
        throw std::logic_error("A SplitViewController may not be shared between two split views.");
    m_controller = c;
    if (!c)
        return;
    c->ownerHash = me;
    m_listen = connect(c, &SplitViewController::changed, this, [this] { relayout(); });
    // A controller's revision is never null, so this makes the next relayout fit the new areas
    // even if the constraints are the same as before.
    m_revisionSeen = nullptr;
}

void SplitView::release()
{
    if (m_controller) {
        // Clearing the mark lets another view take this controller. If the controller was
        // destroyed earlier, the guarded pointer is null and there is nothing to undo.
        m_controller->ownerHash.reset();
        disconnect(m_listen);
    }
    m_controller = nullptr;
}

void SplitView::setController(SplitViewController *controller)
{
    if (controller == m_controller)
        return;
    release();
    take(controller);
    relayout();
}

QWidget *SplitView::areaWidget(int i) const
{
    if (!m_controller || i < 0 || size_t(i) >= m_controller->areas().size())
        return nullptr;
    return m_areaWidgets.value(m_controller->areas()[size_t(i)].id.get());
}

void SplitView::resizeEvent(QResizeEvent *)
{
    relayout();
    if (onResized)
        onResized();
}
void SplitView::showEvent(QShowEvent *)
{
    relayout();
}

void SplitView::relayout()
{
    // Code called during the layout, such as the area builder, may cause changed to be emitted
    // again; the nested call ends here.
    if (!m_controller || m_inLayout)
        return;
    m_inLayout = true;
    const SplitViewThemeData theme = SplitViewTheme::of(this);
    const double h = height() > 0 ? height() : unboundedHeight;
    const auto &areas = m_controller->areas();
    SplitLayoutConstraints c(qint64(areas.size()), h, theme.dividerThickness);
    // Fitting runs for a new revision or new constraints. A divider move alters neither, so
    // dragged sizes stay as they are. The revision is stored before adjustAreas, which replaces it
    // when it changes sizes, so the notification it queues leads to another fitting pass.
    if (m_controller->areasRevision() != m_revisionSeen || !(c == m_last)) {
        m_revisionSeen = m_controller->areasRevision();
        SplitLayout::adjustAreas(SplitControllerHelper(m_controller), c);
    }
    m_last = c;

    // Area widgets keyed by the area's identity keep their state across resizes.
    QHash<const SplitAreaId *, QPointer<QWidget>> keep;
    for (const SplitArea &a : areas) {
        QPointer<QWidget> w = m_areaWidgets.value(a.id.get());
        // A widget that was deleted elsewhere reads as null here and is built again.
        if (!w && m_builder) {
            w = m_builder(a);
            if (w) {
                w->setParent(this);
                w->show();
            }
        }
        keep.insert(a.id.get(), w);
    }
    // Widgets whose area has left the list are hidden, not deleted, and then forgotten. If such an
    // area comes back, the builder is asked again.
    for (auto it = m_areaWidgets.begin(); it != m_areaWidgets.end(); ++it)
        if (!keep.contains(it.key()) && it.value())
            it.value()->hide();
    m_areaWidgets = keep;

    const int dividerCount = std::max(0, int(areas.size()) - 1);
    // Removing and adding at the end keeps each divider's index equal to its place in the list, on
    // which the divider callback below relies.
    while (m_dividers.size() > dividerCount)
        delete m_dividers.takeLast();
    while (m_dividers.size() < dividerCount) {
        auto *d = new SplitDivider(this, int(m_dividers.size()));
        d->show();
        m_dividers << d;
    }
    SplitLayout::performLayout(
        *m_controller, c,
        [this](SplitLayoutItem d) {
            m_dividers[d.index]->setGeometry(0, int(std::lround(d.start)), width(),
                                             int(std::lround(d.thickness)));
            // Area widgets may be created after a divider and would then lie above it where
            // rounded edges overlap.
            m_dividers[d.index]->raise();
        },
        [this, &areas](SplitLayoutItem a) {
            if (QWidget *w = m_areaWidgets.value(areas[size_t(a.index)].id.get()))
                w->setGeometry(0, int(std::lround(a.start)), width(), int(std::lround(a.thickness)));
        });
    refreshDividers();
    m_inLayout = false;
}

void SplitView::refreshDividers()
{
    for (SplitDivider *d : m_dividers) {
        // Hovering is ignored during a drag: the dragged divider alone is highlighted, even if the
        // pointer crosses another.
        const bool dragging = m_dragging && m_dragging->index == d->index();
        const bool high = dragging || (!m_dragging && m_hovered == d->index());
        d->setFlags(dragging, high);
    }
    // While a divider is dragged the areas take no pointer input and the
    // resize cursor shows over the whole view.
    for (auto &w : m_areaWidgets)
        if (w)
            w->setAttribute(Qt::WA_TransparentForMouseEvents, bool(m_dragging));
    if (m_dragging)
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
}

void SplitView::dividerPressed(int index, double grabOffset)
{
    qlxlog::info(QStringLiteral("split view: divider %1 pressed").arg(index));
    m_dragging = SplitDraggingDivider{index, grabOffset};
    refreshDividers();
}

void SplitView::dividerDragged(int index, double y, double dy)
{
    if (!m_dragging) {
        qlxlog::info(QStringLiteral("split view: drag step without a dragged divider"));
        return;
    }
    if (dy == 0 || !m_controller)
        return;
    // The distance is measured from where the divider really is, not summed from mouse steps, so
    // movement the areas could not take does not pile up. With the divider at 300, grabbed 4
    // pixels below its top, a pointer at 334 gives 334 - 4 - 300 = 30.
    const double start = SplitLayout::dividerStartOf(*m_controller, m_last, index);
    const double d = y - m_dragging->grabOffset - start;
    // The divider is not dragged so that the pointer goes above 200 pixels
    // from the top, and a divider above that line only moves down.
    if (start >= 200 && y < 200)
        return;
    if (start < 200 && d < 0)
        return;
    SplitDividerUtil::move(*m_controller, index, m_last, d);
    // The move itself emits nothing. This signal places the widgets at once, so the next mouse
    // step meets the updated layout.
    m_controller->notifyListeners();
    QPointer<SplitView> self(this);
    // The callback waits for the event loop, so it runs after this mouse event is finished, and it
    // is dropped if the view is gone by then.
    QTimer::singleShot(0, this, [self, index] {
        if (self && self->onDividerDragUpdate)
            self->onDividerDragUpdate(index);
    });
}

void SplitView::dividerReleased()
{
    if (!m_dragging)
        return;
    qlxlog::info(QStringLiteral("split view: drag of divider %1 ended").arg(m_dragging->index));
    m_dragging.reset();
    refreshDividers();
}

void SplitView::dividerHovered(std::optional<int> index)
{
    m_hovered = index;
    refreshDividers();
}
