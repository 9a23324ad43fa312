#pragma once
// Translucent fills over a live view, painted in strips. The raster engine
// hands a blend of more than about a hundred rows to its thread pool, and
// under a chart that redraws every frame that hand-over costs more than the
// blend itself; strips of a few dozen rows stay on the painting thread and
// give the same pixels.

#include <QRect>
#include <QRegion>
#include <algorithm>

namespace qlxpaint {
constexpr int kStripRows = 64;

// Calls `paint(strip)` for every strip of `region`, each at most kStripRows high.
template <class F> void inStrips(const QRegion &region, F &&paint)
{
    for (const QRect &r : region)
        for (int y = r.top(); y <= r.bottom(); y += kStripRows)
            paint(QRect(r.left(), y, r.width(), std::min(kStripRows, r.bottom() - y + 1)));
}
} // namespace qlxpaint
