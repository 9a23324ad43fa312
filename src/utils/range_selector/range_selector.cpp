#include "utils/range_selector/range_selector.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>

bool RangeSelectorData::moveHead(double f)
{
    start = std::clamp(start + f, 0.0, std::max(0.0, end - minSpan));
    if (start == lastStart)
        return false;
    lastStart = start;
    Q_EMIT changed();
    return true;
}

bool RangeSelectorData::moveTail(double f)
{
    end = std::clamp(end + f, std::min(1.0, start + minSpan), 1.0);
    if (end == lastEnd)
        return false;
    lastEnd = end;
    Q_EMIT changed();
    return true;
}

bool RangeSelectorData::move(double f)
{
    if ((start == 0 && f < 0) || (end == 1 && f > 0))
        return false;
    f = std::clamp(f, -start, 1 - end);
    start += f;
    end += f;
    if (start == lastStart && end == lastEnd)
        return false;
    lastStart = start;
    lastEnd = end;
    Q_EMIT changed();
    return true;
}

namespace {
// One pixel column of a run of samples: its first and last sample and those
// with the lowest and the highest value.
struct Column
{
    size_t first, low, high, last;
};

// Walks the runs of samples that are not NaN column by column; `column` gets
// each column, `runEnd` follows each run.
template <class ColumnFn, class RunEndFn>
void forEachColumn(const std::vector<double> &data, double step, ColumnFn column, RunEndFn runEnd)
{
    long x = -1;
    Column c{};
    auto flush = [&] {
        if (x >= 0)
            column(c);
        x = -1;
    };
    for (size_t i = 0; i < data.size(); ++i) {
        if (std::isnan(data[i])) {
            flush();
            runEnd();
            continue;
        }
        const long at = long(std::floor(step * double(i)));
        if (at != x) {
            flush();
            x = at;
            c = Column{i, i, i, i};
            continue;
        }
        if (data[i] < data[c.low])
            c.low = i;
        if (data[i] > data[c.high])
            c.high = i;
        c.last = i;
    }
    flush();
    runEnd();
}

void closeOnBottom(QPainterPath &path, QPolygonF &run, double h)
{
    if (run.isEmpty())
        return;
    QPolygonF poly;
    poly << QPointF(run.first().x(), h) << run << QPointF(run.last().x(), h);
    path.addPolygon(poly);
    path.closeSubpath();
    run.clear();
}

// One polygon per run, closed on the bottom edge, through the points that
// `add` puts into the run for each of its columns.
template <class AddFn>
QPainterPath runPolygons(const std::vector<double> &data, int count, double w, double h, AddFn add)
{
    QPainterPath path;
    if (data.empty() || count <= 0)
        return path;
    const double step = w / count;
    QPolygonF run;
    forEachColumn(
        data, step, [&](const Column &c) { add(run, c, step); }, [&] { closeOnBottom(path, run, h); });
    return path;
}
} // namespace

// A day holds tens of thousands of samples for a few hundred pixel columns:
// a column's first, lowest, highest and last sample, in their order, draw
// the same line (every spike included) as all of them.
QPainterPath RangeSelectorPainter::curvePath(const std::vector<double> &data, int count, double w, double h)
{
    return runPolygons(data, count, w, h, [&](QPolygonF &run, const Column &c, double step) {
        const size_t picks[] = {c.first, std::min(c.low, c.high), std::max(c.low, c.high), c.last};
        size_t previous = SIZE_MAX;
        for (const size_t i : picks)
            if (i != previous) {
                run << QPointF(step * double(i), data[i]);
                previous = i;
            }
    });
}

// Under a column of many samples the curve is a band the line covers; the
// area reaches up to the band's top (the smallest y), flat across the column,
// so it never crosses itself, which keeps its fill cheap.
QPainterPath RangeSelectorPainter::areaPath(const std::vector<double> &data, int count, double w, double h)
{
    return runPolygons(data, count, w, h, [&](QPolygonF &run, const Column &c, double step) {
        const double top = data[c.low];
        run << QPointF(step * double(c.first), top);
        if (c.last != c.first)
            run << QPointF(step * double(c.last), top);
    });
}

RangeSelector::RangeSelector(double height, double start, double end,
                             std::function<void(double, double)> onChanged, RangeSelectorColors colors,
                             int count, std::vector<double> data, QWidget *parent)
    : QWidget(parent), m_height(height), m_onChanged(std::move(onChanged)), m_colors(colors), m_count(count),
      m_data(std::move(data))
{
    setFixedHeight(int(height));
    setMinimumWidth(40);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    newRange(start, end);
}

void RangeSelector::newRange(double start, double end)
{
    m_range = std::make_unique<RangeSelectorData>(start, end);
    update();
}

void RangeSelector::setRange(double start, double end)
{
    if (start != m_range->start || end != m_range->end)
        newRange(start, end);
}

void RangeSelector::setData(int count, std::vector<double> data)
{
    m_count = count;
    m_data = std::move(data);
    m_backgroundDirty = true;
    update();
}

QRectF RangeSelector::paintArea() const
{
    return QRectF(11, 1, std::max(0, width() - 22), std::max(0, height() - 2));
}

void RangeSelector::resizeEvent(QResizeEvent *)
{
    m_backgroundDirty = true;
}

void RangeSelector::buildBackground()
{
    // The box, its background and the curve: drawn once per data and size,
    // so a drag only repaints the band and the handles.
    const qreal dpr = devicePixelRatioF();
    m_background = QPixmap(size() * dpr);
    m_background.setDevicePixelRatio(dpr);
    m_background.fill(Qt::transparent);
    QPainter p(&m_background);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(10.5, 0.5, std::max(0, width() - 21), std::max(0, height() - 1)));
    const QRectF area = paintArea();
    p.translate(area.topLeft());
    const double w = area.width(), h = area.height();
    p.setPen(QPen(m_colors.borderColor, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
    p.fillRect(QRectF(0, 0, w, h), m_colors.backgroundColor);
    const QPainterPath curve = RangeSelectorPainter::curvePath(m_data, m_count, w, h);
    if (!curve.isEmpty()) {
        p.setClipRect(QRectF(0, 0, w, h));
        // Its edge lies under the antialiased line.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillPath(RangeSelectorPainter::areaPath(m_data, m_count, w, h), m_colors.backgroundColor);
        p.setRenderHint(QPainter::Antialiasing, true);
        QColor line = m_colors.backgroundColor;
        line.setAlphaF(0.8);
        p.setPen(QPen(line, 0));
        p.drawPath(curve);
    }
    m_backgroundDirty = false;
    ++m_curveBuilds;
}

QRect RangeSelector::bandRect(double start, double end) const
{
    const QRectF area = paintArea();
    const double x0 = area.left() + start * area.width();
    const double x1 = area.left() + end * area.width();
    return QRectF(x0 - 8, 0, x1 - x0 + 16, height()).toAlignedRect();
}

void RangeSelector::repaintBand(double oldStart, double oldEnd)
{
    update(bandRect(oldStart, oldEnd).united(bandRect(m_range->start, m_range->end)));
}

void RangeSelector::paintEvent(QPaintEvent *)
{
    // Inside its margins a narrow selector has no room for curve or band.
    if (paintArea().isEmpty())
        return;
    if (m_backgroundDirty || m_background.size() != size() * devicePixelRatioF())
        buildBackground();
    QPainter p(this);
    p.drawPixmap(0, 0, m_background);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = paintArea();
    p.translate(area.topLeft());
    const double w = area.width(), h = area.height();
    const RangeSelectorData &r = *m_range;
    const double xs = r.start * w, xe = r.end * w;
    const QRectF band(xs, 0, xe - xs, h);
    p.setPen(QPen(QColor::fromRgba(0xE5FFFFFF), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(band);
    p.fillRect(band.adjusted(0, 0.5, 0, -0.5),
               r.operation == RangeOperationType::dragZone ? m_colors.activeRangeColor : m_colors.rangeColor);
    auto handle = [&](double x, bool active) {
        const QColor c = active ? m_colors.activeHandleColor : m_colors.handleColor;
        p.setPen(QPen(c, 2));
        p.drawLine(QPointF(x, 0), QPointF(x, h));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRect(RangeSelectorPainter::handleBar(x, h));
        p.setBrush(Qt::white);
        const double cy = h / 2;
        p.drawRect(QRectF(x - 2.5, cy - 3 - h * 0.025, 5, h * 0.05));
        p.drawRect(QRectF(x - 2.5, cy + 3 - h * 0.025, 5, h * 0.05));
    };
    handle(xs, r.operation == RangeOperationType::dragHead);
    handle(xe, r.operation == RangeOperationType::dragTail);
}

void RangeSelector::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // Hit zones are measured against the whole width, margins included.
    const double W = width();
    const double x = e->position().x();
    const double s = W * m_range->start, en = W * m_range->end;
    m_lastX = x;
    if (x < s - 20 || x > en + 20)
        return;
    if (std::abs(s - x) < 20)
        m_range->dragHead();
    else if (std::abs(en - x) < 20)
        m_range->dragTail();
    else
        m_range->dragZone();
    repaintBand(m_range->start, m_range->end);
}

void RangeSelector::mouseMoveEvent(QMouseEvent *e)
{
    const double x = e->position().x();
    const double dx = x - m_lastX;
    m_lastX = x;
    if (width() <= 0 || dx == 0)
        return;
    const double f = dx / width();
    const double oldStart = m_range->start, oldEnd = m_range->end;
    bool changed = false;
    switch (m_range->operation) {
    case RangeOperationType::dragHead:
        changed = m_range->moveHead(f);
        break;
    case RangeOperationType::dragTail:
        changed = m_range->moveTail(f);
        break;
    case RangeOperationType::dragZone:
        changed = m_range->move(f);
        break;
    case RangeOperationType::none:
        return;
    }
    if (!changed)
        return;
    repaintBand(oldStart, oldEnd);
    if (m_onChanged)
        m_onChanged(m_range->start, m_range->end);
}

void RangeSelector::mouseReleaseEvent(QMouseEvent *)
{
    if (m_range->operation == RangeOperationType::none)
        return;
    m_range->resetDrag();
    repaintBand(m_range->start, m_range->end);
}
