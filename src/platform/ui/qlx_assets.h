#pragma once
// Pictures by the code's asset name ("images/close_out.png"). The repo keeps
// its pictures as SVG: when the PNG is not there, the SVG of the same stem is
// rendered at the size asked for, so icons stay sharp at any size.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

class QLXAssets
{
public:
    // The picture at `size` (device-independent pixels; drawn at `dpr`),
    // tinted with `tint` when it is valid. A missing asset gives a null pixmap.
    static QPixmap pixmap(const QString &name, QSize size, const QColor &tint = QColor(), qreal dpr = 1.0);
    static QIcon icon(const QString &name, QSize size);
    // Whether a PNG or an SVG of the name exists.
    static bool exists(const QString &name);
    static void clearCache();
    // Pictures drawn so far, each size and tint once.
    static qsizetype drawnCount();
};
