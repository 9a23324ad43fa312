#pragma once
// The colours and measures of the visual language, and the frame that
// inputs, select boxes and buttons share.

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

namespace qlxstyle {
inline const QColor accent = QColor::fromRgba(0xFF020D1F);
inline const QColor accentHover = QColor::fromRgba(0xFF363D51);
inline const QColor black80 = QColor::fromRgba(0xCC000000);
inline const QColor black70 = QColor::fromRgba(0xB2000000);
inline const QColor black40 = QColor::fromRgba(0x66000000);
inline const QColor black20 = QColor::fromRgba(0x33000000);
inline const QColor black10 = QColor::fromRgba(0x19000000);
inline const QColor disabledFill = QColor::fromRgba(0xFFE6E6E6);
inline const QColor lightFill = QColor::fromRgba(0xFFF7F7F7);
inline constexpr qreal smallRadius = 4;
inline constexpr qreal panelRadius = 8;

// The shape of a dialog's body: square top, panel-radius corners at the
// bottom (the dialog's title bar covers the top corners).
inline QPainterPath dialogBodyPath(const QRectF &r)
{
    const qreal rad = panelRadius;
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.topRight());
    path.lineTo(r.right(), r.bottom() - rad);
    path.arcTo(QRectF(r.right() - 2 * rad, r.bottom() - 2 * rad, 2 * rad, 2 * rad), 0, -90);
    path.lineTo(r.left() + rad, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * rad, 2 * rad, 2 * rad), 270, -90);
    path.closeSubpath();
    return path;
}

// The white body of a dialog.
inline void fillDialogBody(QPainter &p, const QRectF &r)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(dialogBodyPath(r), Qt::white);
    p.restore();
}

// A white rounded card with no border: pop-ups, dialog boxes, panels.
inline void paintWhitePanel(QPainter &p, const QRectF &r, qreal radius = panelRadius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, radius, radius);
    p.restore();
}

// A 1-pixel frame drawn inside `r` (the stroke stays on whole pixels).
inline void paintFrame(QPainter &p, const QRectF &r, const QColor &border, const QColor &fill, qreal radius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF inner = r.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(border.alpha() ? QPen(border, 1) : Qt::NoPen);
    p.setBrush(fill.alpha() ? QBrush(fill) : Qt::NoBrush);
    p.drawRoundedRect(inner, radius, radius);
    p.restore();
}
} // namespace qlxstyle
