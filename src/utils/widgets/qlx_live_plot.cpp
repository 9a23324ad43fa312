/*
 * Repaints a ragged region by putting the plot's background and paint buffers on the screen for
 * each rectangle of it, and leaves simpler updates to QCustomPlot.
 */
#include "utils/widgets/qlx_live_plot.h"

#include "platform/ui/qlx_paint_rects.h"

#include <QPaintEvent>

void QLXLivePlot::paintEvent(QPaintEvent *e)
{
    const QRegion &region = e->region();
    // The kit's own painting handles one rectangle, and a change of screen.
    if (region.rectCount() <= 1 || !qFuzzyCompare(bufferDevicePixelRatio(), devicePixelRatioF())) {
        QCustomPlot::paintEvent(e);
        return;
    }
    QCPPainter painter(this);
    if (!painter.isActive())
        return;
    // No replot runs here: the buffers still hold the last one.
    qlxpaint::eachRect(painter, region, [&] {
        if (mBackgroundBrush.style() != Qt::NoBrush)
            painter.fillRect(mViewport, mBackgroundBrush);
        drawBackground(&painter);
        for (const QSharedPointer<QCPAbstractPaintBuffer> &buffer : std::as_const(mPaintBuffers))
            buffer->draw(&painter);
    });
}
