#include "pages/common/qlx_history_info_view.h"

#include "data/qlx_history_data.h"
#include "data/qlx_record_reader.h"
#include "pages/common/qlx_chart_conventions.h"
#include "pages/device/qlx_flow_layout.h"
#include "platform/observable.h"
#include "platform/registry.h"
#include "report/qlx_report_data.h"
#include "utils/qlx_functions.h"
#include "utils/range_selector/range_selector.h"
#include "utils/widgets/qlx_style.h"
#include "utils/widgets/qlx_text.h"

#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
constexpr int kTickerMargin = 10;
constexpr int kLabelTop = 5;
constexpr int kLabelGap = 8; // free space kept between two ticker labels

// Whether two labels come closer than the gap.
bool crowd(const QWidget *a, const QWidget *b)
{
    return !a->isHidden() && !b->isHidden() &&
           a->geometry().adjusted(-kLabelGap, 0, kLabelGap, 0).intersects(b->geometry());
}

const QLXCurveValues *lafValues(const QLXHistoryData &data)
{
    for (const auto &c : data.recordTimeCurves())
        if (c.name == QLatin1String("LAF"))
            return &c.values;
    return nullptr;
}

QLXText *infoText(const QString &label, const QString &value, QWidget *parent)
{
    // Translated here and composed, since the value is data, not a key; so it
    // is composed again when the language changes.
    auto compose = [label, value] {
        return QLXReportData::getTranslateStr(label) + QStringLiteral(": ") + value;
    };
    auto *t = new QLXText(compose(), QLXText::textStyle14w400(qlxstyle::black80),
                          Qt::AlignLeft | Qt::AlignVCenter, parent);
    t->setTextFormat(Qt::PlainText);
    QObject::connect(Registry::locale().notifier(), &ObservableNotifier::changed, t,
                     [t, compose] { t->setKey(compose()); });
    return t;
}

QLXText *tickerText(QWidget *parent)
{
    QLXTextStyle s = QLXText::textStyle12w400();
    s.color = qlxstyle::black70;
    auto *t = new QLXText(QString(), s, Qt::AlignLeft | Qt::AlignTop, parent);
    t->setTextFormat(Qt::PlainText);
    return t;
}
} // namespace

QLXHistoryInfoView::QLXHistoryInfoView(std::shared_ptr<QLXHistoryData> data, QWidget *parent)
    : QWidget(parent), m_data(std::move(data))
{
    setObjectName(QStringLiteral("historyInfoView"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(_infoWidget());

    m_overview = new QWidget(this);
    m_overview->setObjectName(QStringLiteral("historyOverview"));
    m_overview->setFixedHeight(110);
    col->addWidget(m_overview);

    m_selector = new RangeSelector(
        70, m_data->rangeStart.value(), m_data->rangeEnd.value(),
        [this](double s, double e) { _onChartRangeChange(s, e); }, RangeSelectorColors(), 0, {}, m_overview);
    m_selector->setObjectName(QStringLiteral("historyRangeSelector"));
    m_ticker = new QWidget(m_overview);
    m_ticker->setObjectName(QStringLiteral("historyTimeTicker"));
    m_ticker->setFixedHeight(kTickerHeight);
    m_leftEnd = tickerText(m_ticker);
    m_leftEnd->setObjectName(QStringLiteral("tickerLeftEnd"));
    m_rightEnd = tickerText(m_ticker);
    m_rightEnd->setObjectName(QStringLiteral("tickerRightEnd"));
    m_startLabel = tickerText(m_ticker);
    m_startLabel->setObjectName(QStringLiteral("tickerStartTime"));
    m_endLabel = tickerText(m_ticker);
    m_endLabel->setObjectName(QStringLiteral("tickerEndTime"));

    // The moving labels follow the window; the rest of the overview does not.
    everAll({m_data->rangeStart.notifier(), m_data->rangeStartText.notifier(),
             m_data->rangeStartMs.notifier(), m_data->rangeEnd.notifier(), m_data->rangeStopText.notifier(),
             m_data->rangeStopMs.notifier()},
            this, [this] { placeMovingLabels(); });
    layoutOverview();
}

QWidget *QLXHistoryInfoView::_infoWidget()
{
    // One line where it fits; in English at the smallest window the items
    // wrap onto a second line instead of running off the page.
    auto *outer = new QWidget(this);
    outer->setObjectName(QStringLiteral("historyInfoLine"));
    outer->setFixedHeight(kInfoHeight);
    auto *centre = new QVBoxLayout(outer);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addStretch(1);
    auto *w = new QWidget(outer);
    auto *row = new QLXFlowLayout(w, 32, 8);
    centre->addWidget(w);
    centre->addStretch(1);
    row->addWidget(infoText(QStringLiteral("开始测试时间"), m_data->testStartTime, w));
    row->addWidget(infoText(QStringLiteral("结束测试时间"), m_data->testStopTime, w));
    row->addWidget(infoText(QStringLiteral("测试时长"), m_data->testDurationTime, w));
    auto *divider = new QWidget(w);
    divider->setFixedSize(1, 16);
    divider->setAutoFillBackground(true);
    QPalette pal = divider->palette();
    pal.setColor(QPalette::Window, qlxstyle::black20);
    divider->setPalette(pal);
    row->addWidget(divider);
    const QString sens = QLXFunctions::formatFixed1(QLXFunctions::strToDouble(m_data->sensitivity));
    row->addWidget(infoText(QStringLiteral("灵敏度"), sens + QStringLiteral(" mV/Pa"), w));
    return outer;
}

std::vector<double> QLXHistoryInfoView::processSamples(const QLXCurveValues &values, double height)
{
    std::vector<double> samples;
    samples.reserve(size_t(values.size()));
    double top = std::nan("");
    double bottom = std::nan("");
    // The NaN seconds of a pause change neither end: only stored values are looked at.
    values.walk(
        0, values.size(),
        [&](const double *p, qsizetype n, qsizetype) {
            for (qsizetype k = 0; k < n; ++k) {
                const double v = p[k];
                samples.push_back(v);
                if (std::isnan(top))
                    top = std::abs(v);
                if (std::isnan(bottom))
                    bottom = std::abs(v);
                if (!std::isnan(v)) {
                    top = std::max(top, std::abs(v));
                    bottom = std::min(bottom, std::abs(v));
                }
            }
        },
        [&](qsizetype n, qsizetype) { samples.resize(samples.size() + size_t(n), std::nan("")); });
    if (samples.empty())
        return samples;
    top = std::ceil(top);
    bottom = std::floor(bottom);
    if (top > 0 && top != bottom) {
        for (double &v : samples)
            if (!std::isnan(v))
                v = height - (v - bottom) / (top - bottom) * height;
    }
    return samples;
}

const std::vector<double> &QLXHistoryInfoView::samples() const
{
    return m_selector->data();
}

qint64 QLXHistoryInfoView::wholeSeconds(std::optional<qint64> start, std::optional<qint64> stop)
{
    if (!start || !stop)
        return 0;
    return std::max<qint64>(0, (*stop - *start) / 1000);
}

std::optional<qint64> QLXHistoryInfoView::windowInstant(std::optional<qint64> start,
                                                        std::optional<qint64> stop, double fraction)
{
    const qint64 d = wholeSeconds(start, stop);
    const qint64 offset = qint64(std::trunc(double(d) * fraction));
    // The whole span ends on the record's own last instant.
    if (d > 0 && offset == d)
        return stop;
    if (!start)
        return start;
    return *start + offset * 1000;
}

qint64 QLXHistoryInfoView::windowRow(qint64 rows, double fraction)
{
    const qint64 d = std::max<qint64>(0, rows - 1);
    return std::clamp<qint64>(qint64(std::trunc(double(d) * fraction)), 0, d);
}

qint64 QLXHistoryInfoView::overviewSteps() const
{
    // Rows, not seconds: a record whose clock steps back holds more rows
    // than its first and last times are apart.
    if (m_data->rowCount() > 0)
        return m_data->rowCount() - 1;
    return wholeSeconds(m_data->startMs, m_data->stopMs);
}

QString QLXHistoryInfoView::trimShortTime(const QString &text, bool withDate)
{
    // The text's own clock time: formatting the parsed time again would move
    // a time that the local zone skips.
    if (!QLXHistoryData::parseTime(text))
        return QString();
    return withDate ? text.mid(5, 14) : text.mid(11, 8);
}

QString QLXHistoryInfoView::windowLabel(const QString &text, std::optional<qint64> at, bool withDate,
                                        std::optional<qint64> clock)
{
    QString label = trimShortTime(text, withDate);
    if (!label.isEmpty() && at && qlxrecord::isRepeatedLocalTime(*at, clock))
        label += QLatin1Char(' ') + qlxrecord::utcOffsetText(*at);
    return label;
}

bool QLXHistoryInfoView::labelsWithDate() const
{
    // A record that runs past midnight has times of day that repeat.
    if (!m_data->startMs || !m_data->stopMs)
        return false;
    return qlxchart::crossesMidnight(qlxrecord::recordDateTime(*m_data->startMs, m_data->ownClock),
                                     qlxrecord::recordDateTime(*m_data->stopMs, m_data->ownClock));
}

void QLXHistoryInfoView::_onChartRangeChange(double start, double end)
{
    m_data->rangeStart.set(start);
    m_data->rangeEnd.set(end);
    // A handle stands on a row; a time may come twice.
    if (const qint64 rows = m_data->rowCount(); rows > 0)
        m_data->setWindowRows(windowRow(rows, start), windowRow(rows, end));
    else
        m_data->setWindow(windowInstant(m_data->startMs, m_data->stopMs, start),
                          windowInstant(m_data->startMs, m_data->stopMs, end));
}

void QLXHistoryInfoView::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (m_overview->size() != m_laidOutFor)
        layoutOverview();
}

void QLXHistoryInfoView::layoutOverview()
{
    const int w = m_overview->width();
    const int h = m_overview->height();
    m_laidOutFor = m_overview->size();
    const int boxH = std::max(0, h - 40);
    const QLXCurveValues *laf = lafValues(*m_data);
    const qint64 count = overviewSteps();
    m_selector->setGeometry(0, 0, w, boxH);
    m_selector->setRange(m_data->rangeStart.value(), m_data->rangeEnd.value());
    // One row a sample: the selector keeps the only copy.
    m_selector->setData(int(std::min<qint64>(count, INT_MAX)),
                        laf ? processSamples(*laf, boxH) : std::vector<double>());
    m_ticker->setGeometry(0, boxH, w, kTickerHeight);
    const bool withDate = labelsWithDate();
    m_leftEnd->setKey(windowLabel(m_data->rangeStartText.value(), m_data->rangeStartMs.value(), withDate,
                                  m_data->ownClock));
    m_leftEnd->adjustSize();
    m_leftEnd->move(kTickerMargin, kLabelTop);
    placeTickerLabels();
}

void QLXHistoryInfoView::placeTickerLabels()
{
    const int w = m_overview->width();
    m_leftEnd->adjustSize();
    m_rightEnd->setKey(windowLabel(m_data->rangeStopText.value(), m_data->rangeStopMs.value(), labelsWithDate(),
                                   m_data->ownClock));
    m_rightEnd->adjustSize();
    m_rightEnd->move(std::max(kTickerMargin, w - kTickerMargin - m_rightEnd->width()), kLabelTop);
    placeMovingLabels();
}

bool QLXHistoryInfoView::event(QEvent *e)
{
    // The family changes with the language: the labels are sized anew once
    // they have taken it (every widget hears of it, in no set order).
    if (e->type() == QEvent::ApplicationFontChange)
        QTimer::singleShot(0, this, [this] { placeTickerLabels(); });
    return QWidget::event(e);
}

void QLXHistoryInfoView::placeMovingLabels()
{
    const int w = m_overview->width();
    const int lo = kTickerMargin;
    const int hi = std::max(lo, w - kTickerMargin);
    const bool withDate = labelsWithDate();
    m_startLabel->setKey(windowLabel(m_data->rangeStartText.value(), m_data->rangeStartMs.value(), withDate,
                                     m_data->ownClock));
    m_startLabel->adjustSize();
    m_endLabel->setKey(
        windowLabel(m_data->rangeStopText.value(), m_data->rangeStopMs.value(), withDate, m_data->ownClock));
    m_endLabel->adjustSize();
    const int ws = m_startLabel->width();
    const int we = m_endLabel->width();
    // Each label starts at its handle, kept inside the strip.
    auto inStrip = [lo, hi](int x, int width) { return std::max(lo, std::min(x, hi - width)); };
    int xs = inStrip(lo + int(m_data->rangeStart.value() * w), ws);
    int xe = inStrip(lo + int(m_data->rangeEnd.value() * w), we);
    // Handles close together: the end label steps aside to the right, and
    // where the strip ends the start label steps back to the left.
    if (xe < xs + ws + kLabelGap) {
        xe = xs + ws + kLabelGap;
        if (xe + we > hi) {
            xe = hi - we;
            xs = std::max(lo, xe - kLabelGap - ws);
        }
    }
    m_startLabel->move(xs, kLabelTop);
    m_endLabel->move(xe, kLabelTop);
    // A strip too narrow for both keeps the start time.
    m_endLabel->setVisible(xe >= xs + ws + kLabelGap);
    // The record's end times give way to the window's.
    m_leftEnd->show();
    m_rightEnd->show();
    m_leftEnd->setVisible(!crowd(m_leftEnd, m_startLabel) && !crowd(m_leftEnd, m_endLabel));
    m_rightEnd->setVisible(!crowd(m_rightEnd, m_startLabel) && !crowd(m_rightEnd, m_endLabel) &&
                           !crowd(m_rightEnd, m_leftEnd));
}
