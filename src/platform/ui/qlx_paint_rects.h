#pragma once
// Painting through a paint event's region one rectangle at a time. Qt's
// raster engine clips to a region of several rectangles (what a dialog's
// opaque box leaves of a chart beneath it) line by line, and hands every
// fill or blend of many lines to its thread pool; that costs more than the
// pixels. Clipped to one rectangle it blits on this thread.

#include <QPainter>
#include <QRegion>
#include <algorithm>

namespace qlxpaint {

// Runs `paint` once for each rectangle of `region`, with `p` clipped to it;
// once and unclipped when the region is a single rectangle.
template <class F> void eachRect(QPainter &p, const QRegion &region, F &&paint)
{
    if (region.rectCount() <= 1) {
        paint();
        return;
    }
    for (const QRect &r : region) {
        p.save();
        p.setClipRect(r);
        paint();
        p.restore();
    }
}

// A translucent fill of `region`, in bands few enough lines high that the
// raster engine blends them itself instead of waking its threads.
inline void fillTranslucent(QPainter &p, const QRegion &region, const QColor &color)
{
    constexpr int kBand = 64;
    for (const QRect &r : region)
        for (int y = r.top(); y <= r.bottom(); y += kBand)
            p.fillRect(QRect(r.left(), y, r.width(), std::min(kBand, r.bottom() + 1 - y)), color);
}

} // namespace qlxpaint
