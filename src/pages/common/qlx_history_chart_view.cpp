#include "pages/common/qlx_history_chart_view.h"

#include "data/cfg/qlx_history_cfg.h"
#include "data/qlx_history_data.h"
#include "pages/common/qlx_chart_style.h"
#include "pages/common/qlx_chart_trackball.h"
#include "platform/observable.h"
#include "utils/widgets/qlx_placed_replot.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QApplication>
#include <QTimer>

#include <utility>

QLXHistoryChartView::QLXHistoryChartView(std::shared_ptr<QLXHistoryData> data,
                                         std::shared_ptr<QLXHistoryCfg> historyCfg, int index,
                                         QWidget *parent)
    : QWidget(parent), m_data(std::move(data)), m_historyCfg(std::move(historyCfg)), m_index(index)
{
    setObjectName(QStringLiteral("historyChartView"));
    // No layout of its own: the plot's expanding policy would otherwise make
    // the whole chart grid expand, and the fixed-height boxes float in it.
}

QLXHistoryChartView::~QLXHistoryChartView() = default;

void QLXHistoryChartView::start(std::initializer_list<ObservableNotifier *> reads)
{
    // The trackball lives as long as the view; each drawing hands it the new plot.
    m_trackball = new QLXChartTrackball(nullptr, this);
    m_trackball->setSecondSteps(true); // level-time series draw a pause by its two ends
    // A window of many rows draws in a step of its own once the page is up:
    // drawn with the page, the charts of a record of days would hold the
    // window for the sum of all of them. A copy (the report's picture) never
    // waits for it; it collects what it draws itself.
    if (windowRows() >= kOwnStepRows) {
        m_dirty = true;
        m_ownStep = true;
    } else {
        rebuild();
    }
    for (ObservableNotifier *n : reads)
        if (n)
            connect(n, &ObservableNotifier::changed, this, [this] { requestRebuild(); });
    if (m_historyCfg)
        ever(m_historyCfg->list, this, [this] { requestRebuild(); });
}

void QLXHistoryChartView::requestRebuild()
{
    // The range selector moves both window ends in one step: draw once for
    // both. A hidden view (a page in the background, or a grid on its way out
    // after a list change) draws when it is shown again.
    m_dirty = true;
    m_collected = false; // what was collected is not what is to be drawn
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    if (m_ownStep) {
        ownSteps().push_back(this);
        runOwnStepSoon();
        return;
    }
    QTimer::singleShot(0, this, [this] {
        m_rebuildQueued = false;
        if (m_dirty && isVisible())
            rebuild();
    });
}

std::deque<QPointer<QLXHistoryChartView>> &QLXHistoryChartView::ownSteps()
{
    static std::deque<QPointer<QLXHistoryChartView>> views;
    return views;
}

void QLXHistoryChartView::runOwnStepSoon()
{
    // One view a step, each on a timer of its own, so the window's other
    // events (its paint, input, timers) come in between; posted calls would
    // all run in one pass. A view takes two: its series, then its drawing.
    static bool armed = false;
    if (armed || ownSteps().empty())
        return;
    armed = true;
    QTimer::singleShot(1, qApp, [] {
        armed = false;
        while (!ownSteps().empty()) {
            QPointer<QLXHistoryChartView> view = ownSteps().front();
            ownSteps().pop_front();
            if (!view)
                continue;
            if (!view->m_dirty || !view->isVisible()) {
                view->m_rebuildQueued = false;
                continue;
            }
            if (!view->m_collected && view->hasChartCfg()) {
                view->collectSeries();
                view->m_collected = true;
                ownSteps().push_front(view);
                break;
            }
            view->m_rebuildQueued = false;
            view->rebuild();
            break;
        }
        runOwnStepSoon();
    });
}

void QLXHistoryChartView::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!m_dirty)
        return;
    if (m_ownStep)
        requestRebuild();
    else
        rebuild();
}

qint64 QLXHistoryChartView::windowRows() const
{
    if (!m_data)
        return 0;
    const auto start = m_data->rangeStartRow.value();
    const auto stop = m_data->rangeStopRow.value();
    return start && stop ? std::max<qint64>(0, *stop - *start + 1) : 0;
}

void QLXHistoryChartView::rebuild()
{
    ++m_builds;
    m_dirty = false;
    m_ownStep = windowRows() >= kOwnStepRows;
    // The frame may be the one whose button runs this (a delete, a chooser
    // confirm): the old one goes away after the handler has returned.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_frame = nullptr;
    m_chart = nullptr;
    // Collected in a step before (and nothing changed since), or now.
    const bool has = hasChartCfg();
    const bool collected = std::exchange(m_collected, false) && has;
    if (!collected)
        seriesList.clear();

    if (!has && !frameWhenMissing()) {
        m_trackball->setPlot(nullptr);
        auto *empty = new QWidget(this);
        empty->setObjectName(QStringLiteral("historyChartEmpty"));
        place(empty);
        return;
    }
    if (has && !collected)
        collectSeries();
    QCustomPlot *plot = buildChart(m_trackball);
    qlxplot::replotWhenPlaced(plot);
    m_trackball->setPlot(plot);
    m_chart = plot;

    QWidget *content = shownContent(plot);

    QPointer<QLXHistoryChartView> self(this);
    auto *frame = new QLXChartStyle(
        content ? content : plot, [self]() -> QWidget * { return self ? self->buildChartCopy() : nullptr; },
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
        title(), m_data ? m_data->sn : QString(), m_data ? m_data->shortName() : QString(), true, this);
    m_frame = frame;
    place(frame);
}

void QLXHistoryChartView::place(QWidget *content)
{
    m_content = content;
    content->setGeometry(rect());
    content->show();
}

void QLXHistoryChartView::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (m_content)
        m_content->setGeometry(rect());
}

QCustomPlot *QLXHistoryChartView::buildChartCopy()
{
    // Not drawn yet (a copy made before its step, or a view never shown):
    // the copy shows the window as it stands.
    if (m_builds == 0 && m_dirty && !m_collected && hasChartCfg())
        collectSeries();
    return buildChart(nullptr);
}

void QLXHistoryChartView::_onSaveCsv(const QString &path)
{
    const std::optional<QLXHistCsv> table = csv();
    if (!table)
        return;
    qlxhistchart::writeCsv(path, *table);
}

void QLXHistoryChartView::onDelete()
{
    // The list change rebuilds the container, which lets this view go.
    const auto cfg = m_historyCfg;
    const int at = m_index;
    if (cfg)
        cfg->deleteChart(at);
    qlxhistchart::saveLocalFiles();
}

void QLXHistoryChartView::onSetting()
{
    if (!hasChartCfg())
        return;
    QPointer<QLXHistoryChartView> self(this);
    qlxhistchart::openSettingDialog(this, settingWindowHeight(),
                                    [self](std::function<void()> close) -> QWidget * {
                                        if (!self)
                                            return nullptr;
                                        return self->settingBody(close, [self] {
                                            if (self)
                                                self->chartChanged();
                                            else
                                                qlxhistchart::saveLocalFiles();
                                        });
                                    });
}

void QLXHistoryChartView::chartChanged()
{
    requestRebuild();
    qlxhistchart::saveLocalFiles();
}
