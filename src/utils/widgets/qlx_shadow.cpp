/*
 * Paints a soft shadow from a ready picture instead of a live effect. An event filter on the
 * target calls follow(), which keeps this widget the target's sibling, directly beneath it and
 * larger by reach() on each side. paintEvent() uses m_picture while its size fits, then looks in
 * QPixmapCache, and only then calls renderShadow(), so moving the target renders nothing.
 */
#include "utils/widgets/qlx_shadow.h"

#include "platform/ui/qlx_paint_rects.h"
#include "utils/widgets/qlx_style.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <algorithm>
#include <cmath>

namespace {
int g_renders = 0;

QPainterPath shapeOf(const QRectF &r, const QLXShadow::Style &s)
{
    if (s.dialogBody)
        return qlxstyle::dialogBodyPath(r);
    QPainterPath path;
    path.addRoundedRect(r, s.radius, s.radius);
    return path;
}

// The shadow of a widget of `size`, `reach` pixels larger on every side,
// blurred by the kit's own drop shadow so it looks as the effect did. The
// widget's own shape is left clear: the widget covers it.
QPixmap renderShadow(QSize size, const QLXShadow::Style &s, int reach)
{
    ++g_renders;
    const QRectF body(QPointF(0, 0), QSizeF(size));
    QPixmap shape(size);
    shape.fill(Qt::transparent);
    {
        // This painter must end before the pixmap goes to the scene, hence the block.
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(shapeOf(body, s), Qt::black);
    }
    QGraphicsScene scene;
    QGraphicsPixmapItem *item = scene.addPixmap(shape);
    auto *effect = new QGraphicsDropShadowEffect;
    effect->setColor(s.color);
    effect->setBlurRadius(s.blurRadius);
    effect->setOffset(s.offset);
    item->setGraphicsEffect(effect);
    const QSize full = size + QSize(2 * reach, 2 * reach);
    QPixmap out(full);
    out.fill(Qt::transparent);
    QPainter p(&out);
    // The source begins at -reach, so the shape lands at (reach, reach) with room for the blur all
    // round. A 100 x 40 body with a reach of 12 gives a picture of 124 x 64, drawn without
    // scaling.
    scene.render(&p, QRectF(QPointF(0, 0), QSizeF(full)),
                 QRectF(-reach, -reach, full.width(), full.height()));
    p.setRenderHint(QPainter::Antialiasing);
    // The scene has also drawn the black shape itself over its shadow; Clear turns that area
    // transparent again.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillPath(shapeOf(body.translated(reach, reach), s), Qt::black);
    return out;
}
} // namespace

QLXShadow::QLXShadow(QWidget *target, Style style)
    : QWidget(target->parentWidget()), m_target(target), m_style(std::move(style))
{
    setObjectName(QStringLiteral("qlxShadow"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    target->installEventFilter(this);
    // A sibling is not deleted along with the target, so this connection does it.
    connect(target, &QObject::destroyed, this, &QObject::deleteLater);
    follow();
}

int QLXShadow::renders()
{
    return g_renders;
}

// The same margin serves all four sides: a blur of 10 with an offset of (0, -2) gives 12.
int QLXShadow::reach() const
{
    return int(std::ceil(m_style.blurRadius)) +
           std::max(std::abs(m_style.offset.x()), std::abs(m_style.offset.y()));
}

// setParent() hides a widget, so the visibility is set last. A target without a parent leaves no
// place for a sibling, and the shadow hides until a ParentChange event brings it back here.
void QLXShadow::follow()
{
    QWidget *t = m_target;
    if (!t)
        return;
    if (parentWidget() != t->parentWidget())
        setParent(t->parentWidget());
    if (!parentWidget()) {
        hide();
        return;
    }
    const int r = reach();
    setGeometry(t->geometry().adjusted(-r, -r, r, r));
    stackUnder(t);
    // isHidden() is false for a child whose window is merely not shown yet, so the shadow appears
    // together with it.
    setVisible(!t->isHidden());
}

bool QLXShadow::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_target) {
        switch (e->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::ZOrderChange:
            follow();
            break;
        default:
            break;
        }
    }
    // The filter only watches; the target still handles its events.
    return false;
}

void QLXShadow::paintEvent(QPaintEvent *e)
{
    QWidget *t = m_target;
    if (!t || t->width() <= 0 || t->height() <= 0)
        return;
    const int r = reach();
    if (m_picture.isNull() || m_picture.size() != t->size() + QSize(2 * r, 2 * r)) {
        // The key holds the size and every field of Style, so equal shadows share one picture. A
        // field added to Style has to be added here, or different shadows would be mixed up.
        const QString key = QStringLiteral("qlxshadow:%1x%2:%3:%4:%5,%6:%7:%8")
                                .arg(t->width())
                                .arg(t->height())
                                .arg(m_style.color.rgba())
                                .arg(m_style.blurRadius)
                                .arg(m_style.offset.x())
                                .arg(m_style.offset.y())
                                .arg(m_style.radius)
                                .arg(int(m_style.dialogBody));
        if (!QPixmapCache::find(key, &m_picture)) {
            m_picture = renderShadow(t->size(), m_style, r);
            QPixmapCache::insert(key, m_picture);
        }
    }
    QPainter p(this);
    qlxpaint::eachRect(p, e->region(), [&] { p.drawPixmap(0, 0, m_picture); });
}
