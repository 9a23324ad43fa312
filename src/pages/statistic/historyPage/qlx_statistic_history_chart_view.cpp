#include "pages/statistic/historyPage/qlx_statistic_history_chart_view.h"

#include "data/cfg/qlx_statistics_history_cfg.h"
#include "data/statistics/qlx_statistics_history_data.h"
#include "pages/common/qlx_chart_conventions.h"
#include "pages/common/qlx_chart_style.h"
#include "pages/common/qlx_chart_trackball.h"
#include "pages/statistic/qlx_statistics_dialogs.h"
#include "report/qlx_report_data.h"
#include "utils/qlx_functions.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

namespace {
constexpr double kDbMax = 160;

QCustomPlot *stepAreaPlot(const std::vector<QLXHistorySeries> &series, QLXChartTrackball *trackball)
{
    auto *plot = new QCustomPlot();
    plot->setObjectName(QStringLiteral("distributionPlot"));
    qlxchart::styleChartArea(plot);
    qlxchart::styleNumericAxis(plot->xAxis, QStringLiteral("dB"), false, qlxchart::kDenseMaxLabels);
    qlxchart::styleNumericAxis(plot->yAxis, QStringLiteral("%"), true);
    bool found = false;
    double lowest = 0;
    for (const QLXHistorySeries &s : series) {
        qlxchart::addStepAreaSeries(plot, s.name, s.color, s.keys, s.values, s.color);
        for (double k : s.keys)
            if (!std::isnan(k) && (!found || k < lowest)) {
                lowest = k;
                found = true;
            }
    }
    // The lower end follows the data; without data the axis starts at 0.
    plot->xAxis->setRange(found && lowest < kDbMax ? lowest : 0, kDbMax);
    plot->yAxis->setRange(0, 100);
    qlxchart::ownItemLegend(plot);
    if (trackball)
        trackball->setPlot(plot);
    return plot;
}
} // namespace

QLXStatisticHistoryChartView::QLXStatisticHistoryChartView(
    std::shared_ptr<QLXStatisticsHistoryData> data, std::shared_ptr<QLXStatisticsHistoryCfg> historyCfg,
    int index, QWidget *parent)
    : QWidget(parent), m_data(std::move(data)), m_historyCfg(std::move(historyCfg)), m_index(index)
{
    setObjectName(QStringLiteral("statisticHistoryChartView"));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    trackballBehavior = new QLXChartTrackball(nullptr, this);
    if (m_data) {
        // A distribution follows the window's end only; the level-time kind both ends.
        ever(m_data->rangeStopText, this, [this] { rebuild(); });
        ever(m_data->rangeStartText, this, [this] {
            if (!m_distribution && m_frame)
                rebuild();
        });
    }
    rebuild();
}

std::shared_ptr<QLXStatisticsChartCfg> QLXStatisticHistoryChartView::chartCfg() const
{
    return m_historyCfg ? m_historyCfg->getChartCfg(m_index) : nullptr;
}

void QLXStatisticHistoryChartView::rebuild()
{
    ++m_builds;
    // The old frame may be the caller (its delete button): it goes after the handler.
    if (m_content) {
        m_content->hide();
        layout()->removeWidget(m_content);
        m_content->deleteLater();
        m_content = nullptr;
    }
    seriesList.clear();
    m_plot = nullptr;
    m_frame = nullptr;
    m_title.clear();
    const auto cfg = chartCfg();
    if (!cfg || !m_data) {
        m_content = new QWidget(this);
        layout()->addWidget(m_content);
        return;
    }
    m_distribution = cfg->chartType == QLXChartType::stepArea;
    if (m_distribution) {
        const QLXLnType kind = m_data->lnType.value_or(QLXLnType::sl);
        m_title = QLXReportData::getTranslateStr(qlxchart::distributionTitleKey(kind));
        seriesList = _getStepAreaSeries(*cfg);
        m_plot = _stepAreaChartWidget(trackballBehavior);
    } else {
        m_title = QStringLiteral("实时声压级");
        seriesList = _getLineSeries(*cfg);
        m_plot = _lineChartWidget(trackballBehavior);
    }

    QPointer<QLXStatisticHistoryChartView> self(this);
    m_frame = new QLXChartStyle(
        m_plot, [self]() -> QWidget * { return self ? self->_chartCopy() : nullptr; },
        [self] {
            if (self)
                self->onSetting();
        },
        [self] {
            if (self)
                self->onDelete();
        },
        [self](const QString &path) {
            if (self)
                self->_onSaveCsv(path);
        },
        m_title, m_data->sn, m_data->shortName(), true, this);
    m_content = m_frame;
    layout()->addWidget(m_content);
}

std::vector<QLXHistorySeries>
QLXStatisticHistoryChartView::_getLineSeries(const QLXStatisticsChartCfg &cfg) const
{
    return qlxhistorychart::levelTimeSeries(cfg.listContent, m_data->curveList.timeCurves,
                                            m_data->rangeStartText.value(), m_data->rangeStopText.value(),
                                            m_data->startTime);
}

std::vector<QLXHistorySeries>
QLXStatisticHistoryChartView::_getStepAreaSeries(const QLXStatisticsChartCfg &cfg) const
{
    std::vector<QLXHistorySeries> out;
    const auto t = QLXHistoryData::parseTime(m_data->rangeStopText.value());
    if (!t)
        return out;
    for (int i = 0; i < cfg.listContent.size(); ++i) {
        const QLXHistCurveData *d = m_data->getLnSerial(cfg.listContent[i], *t);
        if (!d)
            continue;
        QLXHistorySeries s;
        s.name = d->name;
        s.color = qlxchart::seriesColor(i);
        const QLXCurvePoints &points = d->curve.points;
        s.keys.reserve(points.size());
        s.values.reserve(points.size());
        for (const QPointF p : points) {
            s.keys.append(p.x());
            s.values.append(p.y());
        }
        out.push_back(std::move(s));
    }
    return out;
}

QCustomPlot *QLXStatisticHistoryChartView::_lineChartWidget(QLXChartTrackball *trackball) const
{
    return qlxhistorychart::levelTimePlot(seriesList, m_data->rangeStartText.value(),
                                          m_data->rangeStopText.value(), trackball);
}

QCustomPlot *QLXStatisticHistoryChartView::_stepAreaChartWidget(QLXChartTrackball *trackball) const
{
    return stepAreaPlot(seriesList, trackball);
}

QCustomPlot *QLXStatisticHistoryChartView::_chartCopy() const
{
    if (!m_frame)
        return nullptr;
    return m_distribution ? _stepAreaChartWidget(nullptr) : _lineChartWidget(nullptr);
}

void QLXStatisticHistoryChartView::_onSaveCsv(const QString &path)
{
    if (seriesList.empty())
        return;
    if (!m_distribution) {
        qlxhistorychart::saveLevelTimeCsv(path, seriesList, m_data->rangeStartText.value());
        return;
    }
    QStringList rows;
    for (int i = 0; i < seriesList.front().values.size(); ++i)
        rows << QString::number(i);
    QStringList names;
    std::vector<std::vector<double>> columns;
    for (const QLXHistorySeries &s : seriesList) {
        names << s.name;
        columns.emplace_back(s.values.begin(), s.values.end());
    }
    QLXFunctions::saveToString(path, QStringLiteral("dB"), rows, names, std::move(columns));
}

void QLXStatisticHistoryChartView::onSetting()
{
    const auto cfg = chartCfg();
    if (!cfg || !m_data)
        return;
    QPointer<QLXStatisticHistoryChartView> self(this);
    auto onChanged = [self] {
        if (self)
            self->rebuild();
        qlxhistorychart::syncLocalFiles();
    };
    if (cfg->chartType == QLXChartType::stepArea)
        qlxstatdialogs::openDistributionChooser(cfg, m_data->getDataType(), kDistributionSettingsBody,
                                                onChanged, this);
    else
        qlxstatdialogs::openQuantityChooser(cfg, kLineSettingsBody, onChanged, this);
}

void QLXStatisticHistoryChartView::onDelete()
{
    if (m_historyCfg)
        m_historyCfg->deleteChart(m_index);
    rebuild();
    qlxhistorychart::syncLocalFiles();
}
