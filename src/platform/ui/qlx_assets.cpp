/*
 * Turns an asset name into a pixmap of the wanted size and tint. pixmap() works in physical pixels
 * and asks render() for the picture, which scales a PNG or else draws the SVG of the same stem.
 * The result stays in one cache until clearCache(); a failed picture is not cached, so the next
 * call tries the disk again. The cache has no lock, and QPixmap belongs to the GUI thread, as do
 * calls to this code.
 */
#include "platform/ui/qlx_assets.h"

#include "platform/app_paths.h"

#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>

namespace {
QHash<QString, QPixmap> &cache()
{
    static QHash<QString, QPixmap> c;
    return c;
}

QString svgTwin(const QString &name)
{
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    // A name without a dot, or with only a leading one, is kept whole: "images/a.png" gives
    // "images/a.svg", while "images" gives "images.svg".
    return (dot > 0 ? name.left(dot) : name) + QStringLiteral(".svg");
}

QImage render(const QString &name, QSize px)
{
    const QString png = AppPaths::asset(name);
    if (name.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive) && QFileInfo::exists(png)) {
        // A PNG that exists but does not load falls through to the SVG.
        QImage img(png);
        if (!img.isNull())
            return img.scaled(px, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    const QString svg = name.endsWith(QStringLiteral(".svg")) ? png : AppPaths::asset(svgTwin(name));
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        // Once per name: a missing picture is a broken installation, not news at every paint.
        static QSet<QString> told;
        if (!told.contains(name)) {
            told.insert(name);
            qCWarning(lcAssets, "picture %s missing from %s", qPrintable(name),
                      qPrintable(AppPaths::assetsDir()));
        }
        return {};
    }
    QImage img(px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The target is the whole image, so the drawing is stretched to px, as a PNG is above.
    renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(px)));
    return img;
}
} // namespace

QPixmap QLXAssets::pixmap(const QString &name, QSize size, const QColor &tint, qreal dpr)
{
    if (name.isEmpty() || size.isEmpty())
        return {};
    // A 20x20 request at a dpr of 2.0 is drawn with 40x40 pixels.
    const QSize px = (QSizeF(size) * dpr).toSize();
    const QString key = QStringLiteral("%1|%2x%3|%4")
                            .arg(name)
                            .arg(px.width())
                            .arg(px.height())
                            .arg(tint.isValid() ? tint.name(QColor::HexArgb) : QString());
    auto it = cache().constFind(key);
    if (it != cache().cend())
        return *it;
    QImage img = render(name, px);
    if (img.isNull())
        return {};
    if (tint.isValid()) {
        // Keep the picture's alpha, take the tint's colour (and its opacity).
        QPainter p(&img);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(img.rect(), tint);
    }
    QPixmap pm = QPixmap::fromImage(img);
    pm.setDevicePixelRatio(dpr);
    cache().insert(key, pm);
    return pm;
}

QIcon QLXAssets::icon(const QString &name, QSize size)
{
    QIcon icon;
    icon.addPixmap(pixmap(name, size));
    // The second pixmap has twice the pixels for the same size, for QIcon to pick on dense
    // screens.
    icon.addPixmap(pixmap(name, size, QColor(), 2.0));
    return icon;
}

bool QLXAssets::exists(const QString &name)
{
    return QFileInfo::exists(AppPaths::asset(name)) || QFileInfo::exists(AppPaths::asset(svgTwin(name)));
}

void QLXAssets::clearCache()
{
    cache().clear();
}

qsizetype QLXAssets::drawnCount()
{
    return cache().size();
}
