#include "pages/octave/qlx_oct_history_chart_view.h"

#include "data/cfg/qlx_oct_history_cfg.h"
#include "data/octave/qlx_oct_history_data.h"
#include "pages/common/qlx_chart_conventions.h"
#include "pages/common/qlx_chart_setting.h"
#include "pages/common/qlx_chart_style.h"
#include "pages/common/qlx_chart_trackball.h"
#include "pages/common/qlx_oct_history_table_view.h"
#include "utils/qlx_functions.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
constexpr double kBarWidth = 0.7;
constexpr int kTableTop = 45;
constexpr int kTableInset = 5;
constexpr int kSettingsWindowHeight = 420;
constexpr int kSettingsBodyHeight = 372;

QCustomPlot *barPlot(const std::vector<QLXHistorySeries> &series, QLXChartTrackball *trackball)
{
    auto *plot = new QCustomPlot();
    plot->setObjectName(QStringLiteral("octBandPlot"));
    qlxchart::styleChartArea(plot);
    qlxchart::styleLog10Axis(plot->xAxis, QStringLiteral("Hz"), false, qlxchart::kDenseMaxLabels);
    qlxchart::styleNumericAxis(plot->yAxis, QStringLiteral("dB"), true);
    plot->xAxis->setRange(20, 20000);
    plot->yAxis->setRange(-20, 120);
    // The bars of one band stand side by side in its slot, together 0.7 of it.
    auto *group = series.size() > 1 ? new QCPBarsGroup(plot) : nullptr;
    if (group)
        group->setSpacing(0);
    const double width = kBarWidth / double(std::max<size_t>(1, series.size()));
    for (const QLXHistorySeries &s : series) {
        QCPBars *bars = qlxchart::addBarSeries(plot, s.name, s.color, s.keys, s.values, width);
        if (group)
            bars->setBarsGroup(group);
    }
    qlxchart::ownItemLegend(plot);
    if (trackball)
        trackball->setPlot(plot);
    return plot;
}

// A thin always-shown horizontal scrollbar thumb in 0x33000000.
const char *kScrollSheet = "QScrollBar:horizontal { height: 8px; background: transparent; margin: 0; }"
                           "QScrollBar::handle:horizontal { background: #33000000; border-radius: 4px;"
                           " min-width: 20px; }"
                           "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
                           "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal {"
                           " background: transparent; }";
} // namespace

QLXOctHistoryChartView::QLXOctHistoryChartView(std::shared_ptr<QLXOctHistoryData> data,
                                               std::shared_ptr<QLXOctHistoryCfg> historyCfg, int index,
                                               QWidget *parent)
    : QWidget(parent), m_data(std::move(data)), m_historyCfg(std::move(historyCfg)), m_index(index)
{
    setObjectName(QStringLiteral("octHistoryChartView"));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    trackballBehavior = new QLXChartTrackball(nullptr, this);
    if (m_data) {
        // The band kind follows the window's end only; the level-time kind both ends.
        ever(m_data->rangeStopText, this, [this] { rebuild(); });
        ever(m_data->rangeStartText, this, [this] {
            if (!m_barShown && m_frame)
                rebuild();
        });
    }
    rebuild();
}

std::shared_ptr<QLXOctChartCfg> QLXOctHistoryChartView::chartCfg() const
{
    return m_historyCfg ? m_historyCfg->getChartCfg(m_index) : nullptr;
}

bool QLXOctHistoryChartView::isBar(const QLXOctChartCfg &cfg) const
{
    return cfg.chartType == QLXChartType::bar;
}

QDateTime QLXOctHistoryChartView::windowEnd() const
{
    const auto t = QLXHistoryData::parseTime(m_data->rangeStopText.value());
    return t ? *t : QDateTime();
}

void QLXOctHistoryChartView::rebuild()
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
    m_tableScroll = nullptr;
    const auto cfg = chartCfg();
    if (!cfg || !m_data) {
        m_content = new QWidget(this);
        layout()->addWidget(m_content);
        return;
    }
    m_barShown = isBar(*cfg);
    seriesList = m_barShown ? _getBarSeries(*cfg) : _getLineSeries(*cfg);

    QWidget *shown = nullptr;
    QCustomPlot *plot = m_barShown ? _barChartWidget(trackballBehavior) : _lineChartWidget(trackballBehavior);
    m_plot = plot;
    if (m_barShown) {
        auto *row = new QWidget();
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        h->addWidget(plot, 1);
        h->addSpacing(kTableGap);
        h->addWidget(_tableContainer(cfg, row));
        shown = row;
    } else {
        shown = plot;
    }

    QPointer<QLXOctHistoryChartView> self(this);
    auto copy = [self]() -> QWidget * { return self ? self->_chartCopy() : nullptr; };
    const QString title = m_barShown ? qlxapp::viewName(m_data->appType) : QStringLiteral("实时声压级");
    m_frame = new QLXChartStyle(
        shown, copy,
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
        title, m_data->sn, m_data->shortName(), true, this);
    m_content = m_frame;
    layout()->addWidget(m_content);
}

std::vector<QLXHistorySeries> QLXOctHistoryChartView::_getBarSeries(const QLXOctChartCfg &cfg) const
{
    std::vector<QLXHistorySeries> out;
    const QDateTime t = windowEnd();
    if (!t.isValid())
        return out;
    for (int i = 0; i < cfg.listContent.size(); ++i) {
        const QLXHistCurveData *spectrum = m_data->getOctSerial(cfg.listContent[i], t);
        if (!spectrum)
            continue;
        QLXHistorySeries s;
        s.name = spectrum->name;
        s.color = qlxchart::seriesColor(i);
        const QLXCurvePoints &points = spectrum->curve.points;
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

std::vector<QLXHistorySeries> QLXOctHistoryChartView::_getLineSeries(const QLXOctChartCfg &cfg) const
{
    return qlxhistorychart::levelTimeSeries(cfg.listContent, m_data->curveList.timeCurves,
                                            m_data->rangeStartText.value(), m_data->rangeStopText.value(),
                                            m_data->startTime);
}

QCustomPlot *QLXOctHistoryChartView::_chartCopy() const
{
    if (!m_frame)
        return nullptr;
    return m_barShown ? _barChartWidget(nullptr) : _lineChartWidget(nullptr);
}

QCustomPlot *QLXOctHistoryChartView::_barChartWidget(QLXChartTrackball *trackball) const
{
    return barPlot(seriesList, trackball);
}

QCustomPlot *QLXOctHistoryChartView::_lineChartWidget(QLXChartTrackball *trackball) const
{
    return qlxhistorychart::levelTimePlot(seriesList, m_data->rangeStartText.value(),
                                          m_data->rangeStopText.value(), trackball);
}

QWidget *QLXOctHistoryChartView::_tableContainer(const std::shared_ptr<QLXOctChartCfg> &cfg, QWidget *parent)
{
    const int contentWidth = tableContentWidth(int(cfg->listContent.size()));
    auto *area = new QWidget(parent);
    area->setObjectName(QStringLiteral("octTableArea"));
    area->setFixedWidth(std::min(kTableAreaMax, contentWidth + kTableInset));
    auto *l = new QVBoxLayout(area);
    l->setContentsMargins(0, kTableTop, kTableInset, kTableInset);
    l->setSpacing(0);

    auto *scroll = new QScrollArea(area);
    scroll->setObjectName(QStringLiteral("octTableScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(false);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->horizontalScrollBar()->setStyleSheet(QString::fromLatin1(kScrollSheet));
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);

    auto *table = new QLXOctHistoryTableView(m_data->appType, cfg, m_data, windowEnd());
    table->setFixedWidth(contentWidth);
    scroll->setWidget(table);
    l->addWidget(scroll, 1);

    QPointer<QLXOctHistoryChartView> self(this);
    connect(scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, [self, scroll](int v) {
        // Only the table on screen writes the position.
        if (self && self->m_tableScroll == scroll)
            self->tableScrollController = v;
    });
    // The range is known only once the table is laid out; the kept position goes back then.
    connect(scroll->horizontalScrollBar(), &QScrollBar::rangeChanged, scroll, [self, scroll] {
        if (self && self->m_tableScroll == scroll)
            scroll->horizontalScrollBar()->setValue(self->tableScrollController);
    });
    m_tableScroll = scroll;
    return area;
}

void QLXOctHistoryChartView::_onSaveCsv(const QString &path)
{
    if (seriesList.empty())
        return;
    if (!m_barShown) {
        qlxhistorychart::saveLevelTimeCsv(path, seriesList, m_data->rangeStartText.value());
        return;
    }
    QStringList rows;
    for (double hz : seriesList.front().keys)
        rows << QLXFunctions::formatFixed1(hz);
    QStringList names;
    std::vector<std::vector<double>> columns;
    for (const QLXHistorySeries &s : seriesList) {
        names << s.name;
        columns.emplace_back(s.values.begin(), s.values.end());
    }
    QLXFunctions::saveToString(path, QStringLiteral("Frequency(Hz)"), rows, names, std::move(columns));
}

void QLXOctHistoryChartView::onSetting()
{
    const auto cfg = chartCfg();
    if (!cfg)
        return;
    QPointer<QLXOctHistoryChartView> self(this);
    qlxhistorychart::openSettingsPanel(this, kSettingsWindowHeight, [self, cfg](std::function<void()> close) {
        return new QLXChartSetting(
            900, kSettingsBodyHeight, close,
            [self] {
                if (self)
                    self->rebuild();
                qlxhistorychart::syncLocalFiles();
            },
            cfg);
    });
}

void QLXOctHistoryChartView::onDelete()
{
    if (m_historyCfg)
        m_historyCfg->deleteChart(m_index);
    rebuild();
    qlxhistorychart::syncLocalFiles();
}
