/*
 * Turns a pointer position on a plot into a vertical line and a tooltip at the nearest data point.
 * Mouse events arrive through an event filter and go to showAtPixel, which looks up a stop on the
 * reference series; showAtIndex starts from a known point instead. Both end in place, which moves
 * the line, rebuilds the tooltip from the visible series, replots and emits the index. Line and
 * tip are items of the plot, created on first show and held by weak pointers, so they have to be
 * removed and made anew when the plot changes.
 */
#include "pages/common/qlx_chart_trackball.h"

#include "data/qlx_record_reader.h"
#include "pages/common/qlx_chart_conventions.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QDateTime>
#include <QMouseEvent>
#include <cmath>

namespace {
const QColor kLineColor = QColor(0x9E, 0x9E, 0x9E);
constexpr int kTipPad = 6;
constexpr int kMarker = 8;
constexpr int kMarkerGap = 6;

QColor seriesColorOf(const QCPAbstractPlottable *pl)
{
    // Bars are recognised by their fill; for other plottables the pen draws the curve.
    if (qobject_cast<const QCPBars *>(pl))
        return pl->brush().color();
    return pl->pen().color();
}

// Index of the point of `pl` whose key is nearest to `key`; -1 without data.
int nearestIndex(QCPAbstractPlottable *pl, double key)
{
    QCPPlottableInterface1D *d = pl ? pl->interface1D() : nullptr;
    if (!d || d->dataCount() == 0)
        return -1;
    int i = d->findBegin(key, true); // the point at or just below key
    i = std::clamp(i, 0, d->dataCount() - 1);
    // Strictly nearer, so a tie stays on the earlier point: with points at 10 and 12, key 11 gives
    // 10 and key 11.3 gives 12. Keys outside the data end on the first or last point.
    if (i + 1 < d->dataCount() && std::abs(d->dataMainKey(i + 1) - key) < std::abs(d->dataMainKey(i) - key))
        ++i;
    return i;
}

// Where the trackball stands for `key` on `pl`: the nearest point, or with
// second steps, inside a pause drawn by its two NaN ends, the nearest whole
// second after the pause's first end (a tie goes to the earlier second, as
// between two points).
struct Stop
{
    int index = -1; // the point, or the pause's first end
    double key = 0;
    bool inPause = false;
};

// Falls back to the nearest point unless the key lies strictly inside a pause. In a pause `key` is
// the second under the line while `index` stays on the first end, even when the other end is
// nearer.
Stop stopAt(QCPAbstractPlottable *pl, double key, bool secondSteps)
{
    Stop stop;
    stop.index = nearestIndex(pl, key);
    if (stop.index < 0)
        return stop;
    QCPPlottableInterface1D *d = pl->interface1D();
    stop.key = d->dataMainKey(stop.index);
    if (!secondSteps)
        return stop;
    // Looked up again because the nearest point may already be the upper neighbour, while the
    // pause test needs the pair around the key.
    const int lo = std::clamp(d->findBegin(key, true), 0, d->dataCount() - 1);
    if (lo + 1 >= d->dataCount())
        return stop;
    const double from = d->dataMainKey(lo);
    const double to = d->dataMainKey(lo + 1);
    // Both neighbours must be NaN and more than one second apart; a single NaN is an ordinary gap.
    // Keys exactly on an end belong to that point.
    if (key <= from || key >= to || to - from <= 1 || !std::isnan(d->dataMainValue(lo)) ||
        !std::isnan(d->dataMainValue(lo + 1)))
        return stop;
    // Rounds to whole seconds counted from the first end, halves down. From 100 to 110, key 103.5
    // gives ceil(3.0) = 3, so 103, and key 103.6 gives ceil(3.1) = 4, so 104.
    const double second = from + std::ceil(key - from - 0.5);
    // A result on either end is left to the nearest point found above: key 100.4 rounds to 100 and
    // 109.7 to 110.
    if (second > from && second < to) {
        stop.index = lo;
        stop.key = second;
        stop.inPause = true;
    }
    return stop;
}

// A number with its axis' unit: the axis titles of these charts are units.
QString withUnit(const QString &number, const QCPAxis *axis)
{
    // A missing axis or blank title leaves the bare number; "65.3" with the title " dB " becomes
    // "65.3 dB".
    const QString unit = axis ? axis->label().trimmed() : QString();
    return unit.isEmpty() ? number : number + QLatin1Char(' ') + unit;
}
} // namespace

// The grouped tooltip: one row per series with its marker, on white.
class QLXTrackballTip : public QCPAbstractItem
{
public:
    struct Row
    {
        QColor marker; // invalid: header row without marker
        QString text;
    };

    explicit QLXTrackballTip(QCustomPlot *plot) : QCPAbstractItem(plot), anchor(createPosition("anchor"))
    {
        // x follows the data key and y is a share of the axis rect's height, so the tip keeps its
        // key when the range changes and its height whatever the value axis shows.
        anchor->setTypeX(QCPItemPosition::ptPlotCoords);
        anchor->setTypeY(QCPItemPosition::ptAxisRectRatio);
        m_font.setPixelSize(14);
        m_font.setWeight(QFont::Normal);
    }

    // A negative distance means not hit, so the tip is never picked by a click.
    double selectTest(const QPointF &, bool, QVariant *) const override { return -1; }

    QCPItemPosition *const anchor;
    QList<Row> rows;

protected:
    void draw(QCPPainter *painter) override
    {
        // Kept inside the plot: a plot without area has no room for it.
        const QRect area = clipRect();
        if (rows.isEmpty() || area.width() <= 0 || area.height() <= 0)
            return;
        const QFontMetrics fm(m_font);
        int textW = 0;
        for (const Row &r : rows)
            textW = std::max(textW,
                             fm.horizontalAdvance(r.text) + (r.marker.isValid() ? kMarker + kMarkerGap : 0));
        const int rowH = fm.height();
        // Three rows of 17 px with a widest row of 80 px give a box of 92 by 63 px.
        const QSizeF size(textW + 2 * kTipPad, rowH * rows.size() + 2 * kTipPad);
        const QPointF c = anchor->pixelPosition();
        QRectF box(c.x() - size.width() / 2, c.y() - size.height() / 2, size.width(), size.height());
        // Centred on the line, kept inside the plot where it fits.
        if (box.right() > area.right())
            box.moveRight(area.right());
        // Checked after the right edge, so a tip wider than the plot keeps its left side, with the
        // markers, in view. A 100 px box centred at 590 in a plot ending at 600 moves from 540 to
        // 500.
        if (box.left() < area.left())
            box.moveLeft(area.left());
        // The tip is centred at half height, so it sticks out at the top only when taller than the
        // plot; the header row then stays visible.
        if (box.top() < area.top())
            box.moveTop(area.top());
        painter->setRenderHint(QPainter::Antialiasing, true);
        // The border (0x66000000) has width 0, so none is drawn.
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::white);
        painter->drawRoundedRect(box, 4, 4);
        painter->setFont(m_font);
        double y = box.top() + kTipPad;
        for (const Row &r : rows) {
            double x = box.left() + kTipPad;
            if (r.marker.isValid()) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(r.marker);
                painter->drawEllipse(QRectF(x, y + (rowH - kMarker) / 2.0, kMarker, kMarker));
                x += kMarker + kMarkerGap;
            }
            painter->setPen(Qt::black);
            painter->drawText(QRectF(x, y, box.right() - x, rowH), Qt::AlignLeft | Qt::AlignVCenter, r.text);
            y += rowH;
        }
    }

private:
    QFont m_font;
};

QLXChartTrackball::QLXChartTrackball(QCustomPlot *plot, QObject *parent) : QObject(parent)
{
    setPlot(plot);
}

QLXChartTrackball::~QLXChartTrackball()
{
    // If the plot was destroyed first it took the items with it, and nothing is left to undo.
    // Otherwise they must go, or they would stay drawn on the plot.
    if (m_plot) {
        m_plot->removeEventFilter(this);
        if (m_line)
            m_plot->removeItem(m_line);
        if (m_tip)
            m_plot->removeItem(m_tip);
    }
}

void QLXChartTrackball::setPlot(QCustomPlot *plot)
{
    if (m_plot == plot)
        return;
    if (m_plot) {
        m_plot->removeEventFilter(this);
        // Without this, the old plot's later destruction would run the handler below and reset the
        // state that now belongs to the new plot.
        disconnect(m_plot, &QObject::destroyed, this, nullptr);
        // The line and tip belong to the old plot; the new one gets its own.
        if (m_line)
            m_plot->removeItem(m_line);
        if (m_tip)
            m_plot->removeItem(m_tip);
    }
    m_line = nullptr;
    m_tip = nullptr;
    m_plot = plot;
    m_plotObject = plot;
    m_shown = false;
    m_dragging = false;
    if (m_plot) {
        m_plot->installEventFilter(this);
        m_plot->setMouseTracking(true);
        // The items need no care here: the plot deletes them in its own destructor, which clears
        // the weak pointers.
        connect(m_plot, &QObject::destroyed, this, [this] {
            m_plotObject = nullptr;
            m_shown = false;
            m_dragging = false;
        });
    }
}

QCustomPlot *QLXChartTrackball::plot() const
{
    return m_plot;
}

// The first visible series with data supplies the indices that showAtIndex takes and indexChanged
// reports. Hiding or emptying that series moves both to the next one.
QCPAbstractPlottable *QLXChartTrackball::referenceSeries() const
{
    if (!m_plot)
        return nullptr;
    for (int i = 0; i < m_plot->plottableCount(); ++i) {
        QCPAbstractPlottable *pl = m_plot->plottable(i);
        if (pl->visible() && pl->interface1D() && pl->interface1D()->dataCount() > 0)
            return pl;
    }
    return nullptr;
}

bool QLXChartTrackball::secondSteps() const
{
    QCPAxis *x = m_plot ? m_plot->xAxis : nullptr;
    // Both the switch and a date-time ticker are needed, because only there is one key unit a
    // second, which the rounding in stopAt relies on.
    return m_secondSteps && x && x->ticker().dynamicCast<QCPAxisTickerDateTime>();
}

// Creates whatever is missing, so it also recovers when the plot has been swapped or its items
// were cleared. The plot must not be null here.
void QLXChartTrackball::ensureItems()
{
    if (!m_line) {
        m_line = new QCPItemLine(m_plot);
        m_line->setSelectable(false);
        m_line->setPen(QPen(kLineColor, 1));
        for (QCPItemPosition *p : {m_line->start, m_line->end}) {
            // Ratios 0 and 1 are the top and bottom of the axis rect, so the line spans the full
            // height at any value range.
            p->setTypeX(QCPItemPosition::ptPlotCoords);
            p->setTypeY(QCPItemPosition::ptAxisRectRatio);
        }
        if (m_plot->layer(QStringLiteral("overlay")))
            m_line->setLayer(QStringLiteral("overlay"));
    }
    if (!m_tip) {
        m_tip = new QLXTrackballTip(m_plot);
        m_tip->setSelectable(false);
        if (m_plot->layer(QStringLiteral("overlay")))
            m_tip->setLayer(QStringLiteral("overlay"));
    }
}

// The common end of both show methods, which have already checked plot and point. `index` counts
// in the reference series only; `key` is what positions the line and finds the values.
void QLXChartTrackball::place(double key, int index)
{
    ensureItems();
    m_key = key;
    m_index = index;
    m_line->start->setCoords(key, 0);
    m_line->end->setCoords(key, 1);
    m_line->setVisible(true);

    QList<QLXTrackballTip::Row> rows;
    QCPAxis *x = m_plot->xAxis;
    QString header;
    if (auto dt = x ? x->ticker().dynamicCast<QCPAxisTickerDateTime>() : nullptr) {
        // The time of the point's row, as the axis labels say; with the
        // date when the chart spans midnight.
        const std::optional<qint64> clock = qlxchart::keyClock(x);
        auto local = [x, clock](double k) {
            return qlxrecord::recordDateTime(qlxchart::keyInstant(x, k), clock);
        };
        const bool withDate = qlxchart::crossesMidnight(local(x->range().lower), local(x->range().upper));
        header = local(key).toString(qlxchart::timeTextFormat(withDate));
        // Which pass of a repeated autumn hour, as the axis labels say.
        const qint64 ms = qlxchart::keyInstant(x, key);
        if (qlxrecord::isRepeatedLocalTime(ms, clock))
            header += QLatin1Char(' ') + qlxrecord::utcOffsetText(ms);
    } else {
        header = withUnit(qlxchart::formatValue(key), x);
    }
    // The invalid colour marks this as the header, drawn without a marker.
    rows.append({QColor(), header});
    for (int i = 0; i < m_plot->plottableCount(); ++i) {
        QCPAbstractPlottable *pl = m_plot->plottable(i);
        if (!pl->visible())
            continue;
        // Each series is searched by key, not by `index`, since their points need not match in
        // number or position. One with sparser data shows its own nearest point.
        const Stop at = stopAt(pl, key, secondSteps());
        // Inside a pause a series has no value and gets no row, so the tooltip can shrink to the
        // header alone.
        if (at.index < 0 || at.inPause)
            continue;
        const double v = pl->interface1D()->dataMainValue(at.index);
        if (std::isnan(v))
            continue;
        rows.append({seriesColorOf(pl), pl->name() + QStringLiteral(": ") +
                                            withUnit(qlxchart::formatValue(v), pl->valueAxis())});
    }
    m_tip->rows = rows;
    m_tip->anchor->setCoords(key, 0.5);
    m_tip->setVisible(true);
    m_shown = true;
    m_plot->replot();
    // Emitted last, when index(), tooltipLines() and linePixelX() already give the new state. It
    // is sent even if the index has not changed.
    Q_EMIT indexChanged(index);
}

// A rejected index leaves a trackball that is already shown where it stands. For a stop inside a
// pause the index leads back to the pause's first end, not to the second that was shown.
bool QLXChartTrackball::showAtIndex(int index)
{
    QCPAbstractPlottable *ref = referenceSeries();
    if (!ref || index < 0 || index >= ref->interface1D()->dataCount())
        return false;
    place(ref->interface1D()->dataMainKey(index), index);
    return true;
}

bool QLXChartTrackball::showAtPixel(double px)
{
    QCPAbstractPlottable *ref = referenceSeries();
    if (!ref || !ref->keyAxis())
        return false;
    const Stop at = stopAt(ref, ref->keyAxis()->pixelToCoord(px), secondSteps());
    if (at.index < 0)
        return false;
    place(at.key, at.index);
    return true;
}

void QLXChartTrackball::hide()
{
    // Cleared before the early return, so leaving the plot ends a drag even when nothing is shown.
    m_dragging = false;
    if (!m_shown)
        return;
    m_shown = false;
    if (m_line)
        m_line->setVisible(false);
    if (m_tip)
        m_tip->setVisible(false);
    if (m_plot)
        m_plot->replot();
}

QStringList QLXChartTrackball::tooltipLines() const
{
    QStringList out;
    if (!m_shown || !m_tip)
        return out;
    for (const auto &r : m_tip->rows)
        out << r.text;
    return out;
}

double QLXChartTrackball::linePixelX() const
{
    if (!m_shown || !m_plot || !m_plot->xAxis)
        return -1;
    // Computed from the stored key on each call, so it stays right after zooming or resizing.
    return m_plot->xAxis->coordToPixel(m_key);
}

bool QLXChartTrackball::eventFilter(QObject *watched, QEvent *event)
{
    // The plot's base destructor still delivers events (a leave, for one);
    // by then it is no QCustomPlot any more and must not be touched.
    if (watched != m_plotObject || !qobject_cast<QCustomPlot *>(watched))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        QCPAxisRect *rect = m_plot->axisRect();
        // Only a left press inside the axis rect starts a drag; presses on labels or margins do
        // nothing here.
        if (me->button() == Qt::LeftButton && rect && rect->rect().contains(me->position().toPoint())) {
            m_dragging = true;
            showAtPixel(me->position().x());
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        // The button state is tested as well, in case the release never reached the plot.
        if (m_dragging && (me->buttons() & Qt::LeftButton))
            showAtPixel(me->position().x());
        break;
    }
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        break;
    case QEvent::Leave:
        hide();
        break;
    default:
        break;
    }
    // Nothing is swallowed, so the plot still handles the same events itself.
    return false;
}
