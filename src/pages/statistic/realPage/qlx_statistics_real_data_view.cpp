/*
 * Stacks the value tiles, the chart section and the record table in one column, whose width
 * follows the scroll area, so the page scrolls only up and down. The constructor builds everything
 * once from the live statistics configuration. The add-chart button later changes that same
 * configuration, and refreshing its chart list is what brings the new chart into the grid.
 */
#include "pages/statistic/realPage/qlx_statistics_real_data_view.h"

#include "cfg/qlx_config.h"
#include "cfg/qlx_real_global_setup.h"
#include "data/cfg/qlx_statistics_cfg.h"
#include "data/qlx_device.h"
#include "pages/qlx_real_chart_container.h"
#include "pages/statistic/qlx_statistics_dialogs.h"
#include "pages/statistic/realPage/qlx_statistics_real_digital_view.h"
#include "pages/statistic/realPage/qlx_statistics_real_table_view.h"
#include "utils/widgets/qlx_style.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
// Null when the configuration or its live setup is missing. The pointer is borrowed from the
// setup, so it is looked up for each use and not kept in a member.
QLXStatisticsCfg *statisticsCfg()
{
    QLXConfig *cfg = QLXConfig::to();
    return cfg && cfg->qlxRealGlobalSetup ? cfg->qlxRealGlobalSetup->statisticsCfg.get() : nullptr;
}

class Line : public QWidget
{
public:
    Line() { setFixedHeight(2); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), qlxstyle::black10);
    }
};
} // namespace

QLXStatisticsRealDataView::QLXStatisticsRealDataView(QLXDevice *device, QWidget *parent)
    : QScrollArea(parent), m_device(device)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(20, 16, 20, 10);
    col->setSpacing(0);

    QLXStatisticsCfg *cfg = statisticsCfg();
    m_digital = new QLXStatisticsRealDigitalView(device, cfg ? cfg->qlxDigitalCfg : nullptr);
    col->addWidget(m_digital);
    col->addSpacing(36);
    col->addWidget(QLXStatisticsRealDigitalView::sectionHeader(
        QStringLiteral("图谱"), QStringLiteral("images/add_chart_out.png"),
        QStringLiteral("images/add_chart_in.png"), [this] { openAddChart(); }, &m_addChart));
    col->addSpacing(16);
    col->addWidget(new Line);
    col->addSpacing(16);
    m_charts = new QLXRealChartContainer(device, cfg);
    col->addWidget(m_charts);
    col->addSpacing(36);
    m_table = new QLXStatisticsRealTableView(device);
    auto *tableBox = new QWidget;
    // As high as the table: taller when its pager takes two rows.
    tableBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *boxLay = new QVBoxLayout(tableBox);
    boxLay->setContentsMargins(0, 0, 0, 0);
    boxLay->addWidget(m_table);
    col->addWidget(tableBox);
    col->addStretch(1);
    setWidget(content);
}

void QLXStatisticsRealDataView::openAddChart()
{
    // Taken before the dialog opens and copied into the callback, so the answer can be held
    // against the app the question was asked in.
    const QLXMeterAppScope live(m_device);
    qlxstatdialogs::openRealChartType(
        [live](QLXChartType type, QLXLnType lnType) {
            QLXConfig *config = QLXConfig::to();
            // Looked up again, because the dialog may be answered much later. An empty scope lets
            // the choice through; a filled one must still be in its app.
            QLXStatisticsCfg *cfg = statisticsCfg();
            if (!cfg || (!live.isEmpty() && !live.inApp()))
                return;
            cfg->addChart(type, lnType);
            // The list announced the new chart before its type and kind were
            // set; announce it again so the grid draws the chosen kind.
            cfg->charts.refresh();
            // A non-null cfg implies that config and its live setup exist, as statisticsCfg() goes
            // through both.
            config->qlxRealGlobalSetup->syncToLocal(); // not awaited
        },
        this, live);
}
