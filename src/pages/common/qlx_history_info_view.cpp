#include "pages/common/qlx_history_info_view.h"

#include "data/qlx_history_data.h"
#include "platform/observable.h"
#include "report/qlx_report_data.h"
#include "utils/qlx_functions.h"
#include "utils/range_selector/range_selector.h"
#include "utils/widgets/qlx_style.h"
#include "utils/widgets/qlx_text.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <cmath>

namespace {
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

const QLXCurveValues *lafValues(const QLXHistoryData &data)
{
    for (const auto &c : data.recordTimeCurves())
        if (c.name == QLatin1String("LAF"))
            return &c.values;
    return nullptr;
}

QLXText *infoText(const QString &label, const QString &value, QWidget *parent)
{
    // Translated here and composed: the value is data, not a key.
    auto *t =
        new QLXText(QLXReportData::getTranslateStr(label) + QStringLiteral(": ") + value,
                    QLXText::textStyle14w400(qlxstyle::black80), Qt::AlignLeft | Qt::AlignVCenter, parent);
    t->setTextFormat(Qt::PlainText);
    return t;
}

QLXText *tickerText(QWidget *parent, Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop)
{
    QLXTextStyle s = QLXText::textStyle12w400();
    s.color = qlxstyle::black70;
    auto *t = new QLXText(QString(), s, align, parent);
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
    m_rightEnd = tickerText(m_ticker, Qt::AlignRight | Qt::AlignTop);
    m_rightEnd->setObjectName(QStringLiteral("tickerRightEnd"));
    m_startLabel = tickerText(m_ticker);
    m_startLabel->setObjectName(QStringLiteral("tickerStartTime"));
    m_endLabel = tickerText(m_ticker);
    m_endLabel->setObjectName(QStringLiteral("tickerEndTime"));

    // The moving labels follow the window; the rest of the overview does not.
    everAll({m_data->rangeStart.notifier(), m_data->rangeStartText.notifier(), m_data->rangeEnd.notifier(),
             m_data->rangeStopText.notifier()},
            this, [this] { placeMovingLabels(); });
    layoutOverview();
}

QWidget *QLXHistoryInfoView::_infoWidget()
{
    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("historyInfoLine"));
    w->setFixedHeight(kInfoHeight);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(32);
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
    const QString sens = QString::number(QLXFunctions::strToDouble(m_data->sensitivity), 'f', 1);
    row->addWidget(infoText(QStringLiteral("灵敏度"), sens + QStringLiteral(" mV/Pa"), w));
    row->addStretch(1);
    return w;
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

qint64 QLXHistoryInfoView::wholeSeconds(const QString &start, const QString &stop)
{
    const auto a = QLXHistoryData::parseTime(start);
    const auto b = QLXHistoryData::parseTime(stop);
    if (!a || !b)
        return 0;
    return std::max<qint64>(0, a->msecsTo(*b) / 1000);
}

QString QLXHistoryInfoView::calTimeLabel(const QString &start, qint64 seconds, double fraction)
{
    const auto a = QLXHistoryData::parseTime(start);
    const qint64 offset = qint64(std::trunc(double(seconds) * fraction));
    // The record's own start stays as its file wrote it, even a time that
    // the local zone skips.
    if (!a || offset == 0)
        return start;
    return a->addSecs(offset).toString(kTimeFormat);
}

QString QLXHistoryInfoView::trimShortTime(const QString &text)
{
    // The text's own clock time: formatting the parsed time again would move
    // a time that the local zone skips.
    return QLXHistoryData::parseTime(text) ? text.mid(11, 8) : QString();
}

void QLXHistoryInfoView::_onChartRangeChange(double start, double end)
{
    m_data->rangeStart.set(start);
    m_data->rangeEnd.set(end);
    const qint64 d = wholeSeconds(m_data->startTime, m_data->stopTime);
    auto label = [&](double fraction) {
        // The whole span ends on the record's own stop text.
        if (d > 0 && qint64(std::trunc(double(d) * fraction)) == d)
            return m_data->stopTime;
        return calTimeLabel(m_data->startTime, d, fraction);
    };
    m_data->rangeStartText.set(label(start));
    m_data->rangeStopText.set(label(end));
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
    const qint64 count = wholeSeconds(m_data->startTime, m_data->stopTime);
    m_selector->setGeometry(0, 0, w, boxH);
    m_selector->setRange(m_data->rangeStart.value(), m_data->rangeEnd.value());
    // One second a sample: the selector keeps the only copy.
    m_selector->setData(int(std::min<qint64>(count, INT_MAX)),
                        laf ? processSamples(*laf, boxH) : std::vector<double>());
    m_ticker->setGeometry(0, boxH, w, kTickerHeight);
    const int inner = std::max(0, w - 20);
    m_leftEnd->setKey(trimShortTime(m_data->rangeStartText.value()));
    m_leftEnd->setGeometry(10, 5, inner, kTickerHeight - 5);
    m_rightEnd->setKey(trimShortTime(m_data->rangeStopText.value()));
    m_rightEnd->setGeometry(10, 5, inner, kTickerHeight - 5);
    placeMovingLabels();
}

void QLXHistoryInfoView::placeMovingLabels()
{
    const int w = m_overview->width();
    auto place = [this, w](QLXText *label, double fraction, const QString &text) {
        label->setKey(trimShortTime(text));
        label->adjustSize();
        label->move(10 + int(fraction * w), 5);
    };
    place(m_startLabel, m_data->rangeStart.value(), m_data->rangeStartText.value());
    place(m_endLabel, m_data->rangeEnd.value(), m_data->rangeStopText.value());
}
