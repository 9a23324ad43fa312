#include "pages/common/qlx_chart_conventions.h"

#include "data/qlx_record_reader.h"
#include "utils/widgets/qlx_legend.h"
#include "utils/widgets/qlx_qcustomplot.h"
#include "utils/widgets/qlx_text.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <type_traits>

namespace qlxchart {
namespace {

const QColor kGridColor = QColor::fromRgba(0x33000000);

// Time ticks land on whole seconds, minutes, hours and days: the labels
// show whole seconds, and a 2.5 s step would read 05, 07, 10, 12.
constexpr double kTimeSteps[] = {1,   2,   5,    10,   15,   30,    60,    120,   300,
                                 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
constexpr double kDay = 86400;

// The smallest whole-unit step that is at least `ideal` seconds.
double wholeTimeStep(double ideal)
{
    for (double step : kTimeSteps)
        if (step >= ideal)
            return step;
    return std::ceil(ideal / kDay) * kDay;
}

// Space kept free between two neighbouring labels, in pixels.
constexpr double kNumericLabelGap = 2;
constexpr double kTimeLabelGap = 12;

// A ticker that keeps to a label density per 100 px of its axis, hides the
// labels that would overlap the one before, and writes numbers with at most
// three decimals (date-time tickers keep their own format).
template <class Base> class QLXAxisTicker : public Base
{
    static constexpr bool isTime = std::is_base_of_v<QCPAxisTickerDateTime, Base>;

public:
    QLXAxisTicker(QCPAxis *axis, double maxLabelsPer100Px) : m_axis(axis), m_maxLabels(maxLabelsPer100Px)
    {
        this->setTickStepStrategy(QCPAxisTicker::tssReadability);
    }

    // Time axes: the instant a key stands for (see qlxchart::setKeyInstants).
    void setInstantOf(std::function<qint64(double)> fn, std::optional<qint64> clock)
    {
        m_instantOf = std::move(fn);
        m_clock = clock;
    }
    std::optional<qint64> clock() const { return m_clock; }
    qint64 instantOf(double key) const { return m_instantOf ? m_instantOf(key) : std::llround(key * 1000); }

    void generate(const QCPRange &range, const QLocale &locale, QChar formatChar, int precision,
                  QVector<double> &ticks, QVector<double> *subTicks, QVector<QString> *tickLabels) override
    {
        if (!m_axis) {
            Base::generate(range, locale, formatChar, precision, ticks, subTicks, tickLabels);
            return;
        }
        const int length = m_axis->orientation() == Qt::Horizontal ? m_axis->axisRect()->width()
                                                                   : m_axis->axisRect()->height();
        const int maxCount = std::max(1, int(std::floor(length / 100.0 * m_maxLabels)));
        if constexpr (isTime) {
            // As many labels as fit side by side with a gap, within the density.
            const QFontMetricsF fm(m_axis->tickLabelFont());
            auto fit = [&](const QString &sample) {
                const double label = fm.horizontalAdvance(sample);
                m_labelRoom = (label + kTimeLabelGap) / std::max(1, length); // of the axis length
                const int fitting = int(std::floor((length + kTimeLabelGap) / (label + kTimeLabelGap)));
                return std::max(1, std::min(maxCount, fitting));
            };
            // Hours and days count from local midnight.
            const QDateTime origin = qlxrecord::recordDateTime(qint64(range.lower * 1000), m_clock);
            this->setTickOrigin(-double(origin.offsetFromUtc()));
            // What the labels say are the times at the ends.
            const qint64 atMs = instantOf(range.lower);
            const qint64 endMs = instantOf(range.upper);
            const QDateTime at = qlxrecord::recordDateTime(atMs, m_clock);
            const QDateTime end = qlxrecord::recordDateTime(endMs, m_clock);
            // Ticks in a repeated autumn hour carry their UTC offset: two
            // read 02:00:00 otherwise.
            m_passLabels = end.offsetFromUtc() < at.offsetFromUtc() ||
                           qlxrecord::isRepeatedLocalTime(atMs, m_clock) ||
                           qlxrecord::isRepeatedLocalTime(endMs, m_clock);
            const QString pass = m_passLabels ? QStringLiteral(" +88:88") : QString();
            if (!crossesMidnight(at, end)) {
                m_timeLabels = fit(QStringLiteral("88:88:88") + pass);
                this->setDateTimeFormat(timeTextFormat(false));
            } else {
                // Days apart the date tells the ticks apart; the seconds of
                // minute steps are always 00.
                m_timeLabels = fit(QStringLiteral("88-88 88:88") + pass);
                const bool seconds = stepFor(range) < 60;
                if (seconds)
                    m_timeLabels = fit(QStringLiteral("88-88 88:88:88") + pass);
                this->setDateTimeFormat(seconds ? timeTextFormat(true) : QStringLiteral("MM-dd HH:mm"));
            }
            Base::generate(range, locale, formatChar, precision, ticks, subTicks, tickLabels);
            return;
        }
        // The ticker rounds its step to readable values and may overshoot the
        // count asked for: ask for fewer until the labels keep the density.
        auto inRange = [&] {
            return std::count_if(ticks.cbegin(), ticks.cend(), [&](double t) { return range.contains(t); });
        };
        for (int asked = maxCount; asked >= 1; --asked) {
            this->setTickCount(asked);
            Base::generate(range, locale, formatChar, precision, ticks, subTicks, tickLabels);
            if (inRange() <= maxCount)
                break;
        }
        if constexpr (std::is_same_v<Base, QCPAxisTicker>) {
            // Rounding from one count to the next may skip every step that
            // fits (0 to 24000 over 150 px: 10000 is one label too many, and
            // 25000 leaves "0" alone): take the finest readable step that does.
            if (inRange() < 2 && maxCount >= 2)
                if (const double step = fittingStep(range, maxCount); step > 0) {
                    m_step = step;
                    Base::generate(range, locale, formatChar, precision, ticks, subTicks, tickLabels);
                    m_step = 0;
                }
        }
    }

protected:
    double getTickStep(const QCPRange &range) override
    {
        if constexpr (isTime) {
            const double step = stepFor(range);
            // Day steps keep their time of day across a change of summer time.
            this->mDateStrategy = step >= kDay ? Base::dsUniformTimeInDay : Base::dsNone;
            return step;
        } else {
            return m_step > 0 ? m_step : Base::getTickStep(range);
        }
    }

    QString getTickLabel(double tick, const QLocale &locale, QChar formatChar, int precision) override
    {
        if constexpr (isTime) {
            const qint64 ms = instantOf(tick);
            QString label =
                m_instantOf ? locale.toString(qlxrecord::recordDateTime(ms, m_clock), this->dateTimeFormat())
                            : Base::getTickLabel(tick, locale, formatChar, precision);
            if (m_passLabels && qlxrecord::isRepeatedLocalTime(ms, m_clock))
                label += QLatin1Char(' ') + qlxrecord::utcOffsetText(ms);
            return label;
        } else
            return formatValue(tick);
    }

    QVector<QString> createLabelVector(const QVector<double> &ticks, const QLocale &locale, QChar formatChar,
                                       int precision) override
    {
        QVector<QString> labels = Base::createLabelVector(ticks, locale, formatChar, precision);
        if (!m_axis || labels.size() < 2)
            return labels;
        const QFontMetrics fm(m_axis->tickLabelFont());
        const bool horizontal = m_axis->orientation() == Qt::Horizontal;
        const double gap = isTime ? kTimeLabelGap : kNumericLabelGap;
        bool haveLast = false;
        double lastEnd = 0; // far edge of the last label kept, in pixels along the axis
        for (int i = 0; i < labels.size(); ++i) {
            if (labels[i].isEmpty())
                continue;
            const double centre = m_axis->coordToPixel(ticks[i]);
            const double half = horizontal ? fm.horizontalAdvance(labels[i]) / 2.0 : fm.height() / 2.0;
            // Pixels grow rightwards on x and downwards on y, so compare in axis direction.
            const double lo = horizontal ? centre - half : -centre - half;
            if (haveLast && lo < lastEnd + gap) {
                labels[i].clear();
                continue;
            }
            lastEnd = lo + 2 * half;
            haveLast = true;
        }
        return labels;
    }

private:
    // The finest whole time step whose ticks inside the range are no more
    // than the labels that fit, each label's room apart. Rounding a step up
    // to a whole unit may leave a single tick where more fit (a 5 s range
    // at a step of 5 s); the ticks counted where they land do not.
    double stepFor(const QCPRange &range) const
    {
        const double origin = this->tickOrigin();
        for (double step : kTimeSteps) {
            if (step >= kDay)
                break;
            const double count =
                std::floor((range.upper - origin) / step) - std::ceil((range.lower - origin) / step) + 1;
            if (count <= m_timeLabels && step >= m_labelRoom * range.size())
                return step;
        }
        // n labels need n - 1 steps over the range; one label needs a step longer than the range.
        const double ideal = m_timeLabels > 1 ? range.size() / (m_timeLabels - 1) : range.size() * 1.001;
        return wholeTimeStep(ideal);
    }

    // The finest step of 1, 2, 2.5 or 5 times a power of ten that puts at
    // least two and at most `maxCount` ticks inside the range; 0 when none does.
    static double fittingStep(const QCPRange &range, int maxCount)
    {
        if (!(range.size() > 0) || !std::isfinite(range.size()))
            return 0;
        const int from = int(std::floor(std::log10(range.size() / maxCount)));
        for (int e = from; e <= from + 2; ++e)
            for (double mantissa : {1.0, 2.0, 2.5, 5.0}) {
                const double step = mantissa * std::pow(10.0, e);
                const double count = std::floor(range.upper / step) - std::ceil(range.lower / step) + 1;
                if (count >= 2 && count <= maxCount)
                    return step;
            }
        return 0;
    }

    QPointer<QCPAxis> m_axis;
    double m_maxLabels;
    std::function<qint64(double)> m_instantOf;
    std::optional<qint64> m_clock;
    double m_step = 0; // a step of our own for the next generate, or 0
    int m_timeLabels = 1;
    double m_labelRoom = 0;    // a label and its gap, as a share of the axis length
    bool m_passLabels = false; // the range touches a time the autumn change repeats
};

using TimeTicker = QLXAxisTicker<QCPAxisTickerDateTime>;

void styleAxisCommon(QCPAxis *axis, bool valueAxis)
{
    QPen base = axis->basePen();
    base.setWidthF(1);
    axis->setBasePen(base);
    QPen tick = axis->tickPen();
    tick.setWidthF(1);
    axis->setTickPen(tick);
    axis->setSubTicks(false);
    QCPGrid *grid = axis->grid();
    grid->setSubGridVisible(false);
    grid->setZeroLinePen(Qt::NoPen);
    if (valueAxis) {
        QPen pen(kGridColor, 1);
        pen.setDashPattern({2, 2});
        grid->setPen(pen);
        grid->setVisible(true);
    } else {
        grid->setVisible(false);
    }
}

void styleTickLabels(QCPAxis *axis)
{
    const QLXTextStyle st = QLXText::getChartAxisLabelStyle();
    axis->setTickLabelFont(st.font());
    axis->setTickLabelColor(st.color);
}

void styleNumericLabels(QCPAxis *axis, const QString &title)
{
    styleTickLabels(axis);
    setAxisTitle(axis, title);
}

void placeLegendOnTop(QCustomPlot *plot)
{
    QCPLegend *legend = plot->legend;
    if (plot->property("qlxLegendSetUp").toBool())
        return;
    plot->setProperty("qlxLegendSetUp", true);
    if (QCPLayoutInset *inset = plot->axisRect() ? plot->axisRect()->insetLayout() : nullptr)
        inset->take(legend);
    plot->plotLayout()->simplify();
    plot->plotLayout()->insertRow(0);
    plot->plotLayout()->addElement(0, 0, legend);
    plot->plotLayout()->setRowStretchFactor(0, 0.001);
    QObject::connect(plot, &QCustomPlot::legendClick, plot,
                     [plot](QCPLegend *, QCPAbstractLegendItem *item, QMouseEvent *) {
                         if (auto *pi = qobject_cast<QCPPlottableLegendItem *>(item)) {
                             pi->plottable()->setVisible(!pi->plottable()->visible());
                             plot->replot();
                         }
                     });
}

// As many items per legend row as the plot's width holds.
void fitLegendWrap(QCustomPlot *plot)
{
    QCPLegend *legend = plot->legend;
    const int perRow = legendItemsPerRow(plot);
    if (legend->wrap() != perRow) {
        legend->setWrap(perRow);
        legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, true); // re-wraps the present items
    }
}

// The legend row holds spacer | legend | spacer, so the items sit centred
// above the plot instead of spreading over its width.
void centreLegend(QCustomPlot *plot)
{
    QCPLegend *legend = plot->legend;
    QCPLayoutGrid *top = plot->plotLayout();
    if (!plot->property("qlxLegendCentred").toBool() && top->rowCount() > 0 && top->element(0, 0) == legend) {
        plot->setProperty("qlxLegendCentred", true);
        top->take(legend);
        auto *row = new QCPLayoutGrid;
        top->addElement(0, 0, row);
        row->setColumnSpacing(0);
        row->addElement(0, 0, new QCPLayoutElement(plot));
        row->addElement(0, 1, legend);
        row->addElement(0, 2, new QCPLayoutElement(plot));
        row->setColumnStretchFactors({1, 0.001, 1});
        QObject::connect(plot, &QCustomPlot::beforeReplot, plot, [plot] { fitLegendWrap(plot); });
    }
    fitLegendWrap(plot);
}

} // namespace

bool crossesMidnight(const QDateTime &from, const QDateTime &to)
{
    return from.isValid() && to.isValid() && from.toLocalTime().date() != to.toLocalTime().date();
}

QString timeTextFormat(bool withDate)
{
    return withDate ? QStringLiteral("MM-dd HH:mm:ss") : QStringLiteral("HH:mm:ss");
}

QColor seriesColor(int keyIndex)
{
    const int n = int(chartPalette.size());
    return QColor::fromRgba(chartPalette[size_t(((keyIndex % n) + n) % n)]);
}

QString formatValue(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NaN");
    QString s = QString::number(v, 'f', 3);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

void styleChartArea(QCustomPlot *plot)
{
    plot->setBackground(Qt::transparent);
    plot->setAutoFillBackground(false);
    // The plot declares itself opaque; with a transparent background Qt must
    // paint what lies beneath, or stale pixels of an earlier page show through.
    plot->setAttribute(Qt::WA_OpaquePaintEvent, false);
    if (QCPAxisRect *rect = plot->axisRect())
        rect->setBackground(Qt::NoBrush);
    plot->plotLayout()->setMargins(QMargins(10, 10, 14, 10));
    plot->xAxis2->setVisible(false);
    plot->yAxis2->setVisible(false);
    // Clicks go to the trackball and the legend; the plot itself does not pan or zoom.
    plot->setInteractions(QCP::Interactions());
}

void setAxisTitle(QCPAxis *axis, const QString &title)
{
    const QLXTextStyle st = QLXText::getChartAxisLabelStyle();
    axis->setLabelFont(st.font());
    axis->setLabelColor(st.color);
    axis->setLabel(title);
}

void styleNumericAxis(QCPAxis *axis, const QString &title, bool valueAxis, double maxLabelsPer100Px)
{
    axis->setScaleType(QCPAxis::stLinear);
    axis->setTicker(QSharedPointer<QCPAxisTicker>(new QLXAxisTicker<QCPAxisTicker>(axis, maxLabelsPer100Px)));
    styleAxisCommon(axis, valueAxis);
    styleNumericLabels(axis, title);
}

void styleLog10Axis(QCPAxis *axis, const QString &title, bool valueAxis, double maxLabelsPer100Px)
{
    axis->setScaleType(QCPAxis::stLogarithmic);
    auto *ticker = new QLXAxisTicker<QCPAxisTickerLog>(axis, maxLabelsPer100Px);
    ticker->setLogBase(10);
    axis->setTicker(QSharedPointer<QCPAxisTicker>(ticker));
    styleAxisCommon(axis, valueAxis);
    styleNumericLabels(axis, title);
}

void setKeyInstants(QCPAxis *axis, std::function<qint64(double key)> instantOf, std::optional<qint64> clock)
{
    if (auto t = axis ? axis->ticker().dynamicCast<TimeTicker>() : nullptr)
        t->setInstantOf(std::move(instantOf), clock);
}

std::optional<qint64> keyClock(const QCPAxis *axis)
{
    if (auto t = axis ? axis->ticker().dynamicCast<TimeTicker>() : nullptr)
        return t->clock();
    return std::nullopt;
}

qint64 keyInstant(const QCPAxis *axis, double key)
{
    if (auto t = axis ? axis->ticker().dynamicCast<TimeTicker>() : nullptr)
        return t->instantOf(key);
    return std::llround(key * 1000);
}

void styleDateTimeAxis(QCPAxis *axis, double maxLabelsPer100Px)
{
    axis->setScaleType(QCPAxis::stLinear);
    auto *ticker = new TimeTicker(axis, maxLabelsPer100Px);
    ticker->setDateTimeFormat(timeTextFormat(false));
    ticker->setDateTimeSpec(Qt::LocalTime);
    axis->setTicker(QSharedPointer<QCPAxisTicker>(ticker));
    styleAxisCommon(axis, false);
    // The same small grey labels as the level axis beside it.
    styleTickLabels(axis);
}

void styleLineSeries(QCPGraph *g, const QString &name, const QColor &color)
{
    g->setName(name);
    g->setPen(QPen(color, 2));
    g->setLineStyle(QCPGraph::lsLine);
    g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
    g->setAdaptiveSampling(true);
}

QCPGraph *addLineSeries(QCustomPlot *plot, const QString &name, const QColor &color,
                        const QVector<double> &keys, const QVector<double> &values)
{
    QCPGraph *g = plot->addGraph(plot->xAxis, plot->yAxis);
    styleLineSeries(g, name, color);
    g->setData(keys, values, true);
    return g;
}

QCPBars *addBarSeries(QCustomPlot *plot, const QString &name, const QColor &color,
                      const QVector<double> &keys, const QVector<double> &values, double relativeWidth)
{
    auto *bars = new QCPBars(plot->xAxis, plot->yAxis);
    bars->setName(name);
    // The pen carries the series colour too: legends tint their icon with it.
    bars->setPen(QPen(color, 1));
    bars->setBrush(color);
    bars->setBaseValue(0);
    bars->setWidthType(QCPBars::wtAbsolute);
    bars->setData(keys, values, true);
    const double rel = std::clamp(relativeWidth, 0.0, 1.0);
    // The pixel spacing of the keys changes with the axis range and the
    // widget size, so the width is worked out before every replot.
    auto update = [bars, rel, plot] {
        QCPAxis *x = bars->keyAxis();
        if (!x)
            return;
        const auto data = bars->data();
        double minGap = -1;
        double prev = 0;
        bool first = true;
        for (auto it = data->constBegin(); it != data->constEnd(); ++it) {
            const double px = x->coordToPixel(it->key);
            if (!first) {
                const double gap = std::abs(px - prev);
                if (gap > 0 && (minGap < 0 || gap < minGap))
                    minGap = gap;
            }
            prev = px;
            first = false;
        }
        if (minGap < 0)
            minGap = x->axisRect() ? x->axisRect()->width() : plot->width();
        bars->setWidth(std::max(1.0, rel * minGap));
    };
    update();
    QObject::connect(plot, &QCustomPlot::afterLayout, bars, update);
    return bars;
}

QCPGraph *addStepAreaSeries(QCustomPlot *plot, const QString &name, const QColor &color,
                            const QVector<double> &keys, const QVector<double> &values, const QColor &fill)
{
    QCPGraph *g = plot->addGraph(plot->xAxis, plot->yAxis);
    g->setName(name);
    g->setPen(QPen(color, 1));
    g->setBrush(fill.isValid() ? fill : color);
    g->setLineStyle(QCPGraph::lsStepLeft);
    g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone));
    g->setData(keys, values, true);
    return g;
}

QVector<QCPGraph *> addLineSeriesForKeys(QCustomPlot *plot, const QStringList &keys,
                                         const SeriesLookup &lookup)
{
    QVector<QCPGraph *> out;
    for (int i = 0; i < keys.size(); ++i) {
        const std::optional<SeriesPoints> pts = lookup ? lookup(keys[i]) : std::nullopt;
        if (!pts)
            continue;
        out.append(addLineSeries(plot, keys[i], seriesColor(i), pts->keys, pts->values));
    }
    return out;
}

void kitLegend(QCustomPlot *plot)
{
    if (!plot)
        return;
    QCPLegend *legend = plot->legend;
    legend->setVisible(true);
    legend->setBrush(Qt::NoBrush);
    legend->setBorderPen(Qt::NoPen);
    legend->setIconSize(16, 10);
    legend->setRowSpacing(0);
    legend->setColumnSpacing(15);
    legend->setMargins(QMargins(10, 0, 10, 4));
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    const QLXTextStyle st = QLXText::getChartAxisLabelStyle();
    legend->setFont(st.font());
    legend->setTextColor(st.color);
    placeLegendOnTop(plot);
    for (int i = 0; i < plot->plottableCount(); ++i) {
        QCPAbstractPlottable *pl = plot->plottable(i);
        if (!legend->hasItemWithPlottable(pl))
            pl->addToLegend(legend);
    }
    centreLegend(plot);
}

void ownItemLegend(QCustomPlot *plot)
{
    if (!plot)
        return;
    QLXLegend::qlxLegend(plot);
    centreLegend(plot);
}

int legendItemsPerRow(QCustomPlot *plot)
{
    QCPLegend *legend = plot->legend;
    int widest = 0;
    for (int i = 0; i < legend->itemCount(); ++i)
        if (QCPAbstractLegendItem *it = legend->item(i))
            widest = std::max(widest, it->minimumOuterSizeHint().width());
    const QMargins m = plot->plotLayout()->margins();
    const int avail =
        plot->width() - m.left() - m.right() - legend->margins().left() - legend->margins().right();
    const int spacing = legend->columnSpacing();
    return widest > 0 ? std::max(1, (avail + spacing) / (widest + spacing)) : 1;
}

} // namespace qlxchart
