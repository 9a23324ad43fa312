/*
 * Builds the scrolling column of a real data view. qlxRealViewColumn() prepares the scroll area
 * and its white content widget, and the constructor then stacks the blocks in that widget's layout
 * from top to bottom. The blocks are children of the content widget, so they are destroyed with
 * it.
 */
#include "pages/SLM/realPage/qlx_real_data_view.h"

#include "data/cfg/qlx_slm_chart_cfg.h"
#include "data/qlx_device.h"
#include "pages/SLM/realPage/qlx_real_section_header.h"
#include "pages/SLM/realPage/qlx_slm_real_digital_view.h"
#include "pages/qlx_real_chart_container.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
class WhiteColumn : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::white); }
};
} // namespace

QWidget *qlxRealViewColumn(QScrollArea *area)
{
    area->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which is why the horizontal bar can stay off.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *content = new WhiteColumn();
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(20, 16, 20, 10);
    col->setSpacing(0);
    // Keeps the blocks at the top when they are shorter than the viewport.
    col->setAlignment(Qt::AlignTop);
    // The layout must already be installed when the area takes the widget, which it then owns.
    area->setWidget(content);
    return content;
}

QLXRealDataView::QLXRealDataView(const QString &objectName, QLXDevice *device,
                                 std::shared_ptr<QLXSLMChartCfg> digitalCfg, QLXRealCfg *chartsCfg,
                                 std::function<void()> onAddChart, QWidget *parent)
    : QScrollArea(parent), m_device(device)
{
    setObjectName(objectName);
    QWidget *content = qlxRealViewColumn(this);
    // The cast relies on qlxRealViewColumn() installing a QVBoxLayout; change both together.
    auto *col = static_cast<QVBoxLayout *>(content->layout());

    m_digital = new QLXSlmRealDigitalView(device, std::move(digitalCfg), content);
    col->addWidget(m_digital);
    // The layout's own spacing is 0, so each gap is explicit: 36 px between blocks, 16 px on
    // either side of the rule.
    col->addSpacing(36);
    m_chartHeader = new QLXRealSectionHeader(
        QStringLiteral("图谱"), QStringLiteral("images/add_chart_out.png"),
        QStringLiteral("images/add_chart_in.png"), std::move(onAddChart), QColor(), content);
    col->addWidget(m_chartHeader);
    col->addSpacing(16);
    col->addWidget(qlxRealRule(content));
    col->addSpacing(16);
    m_charts = new QLXRealChartContainer(device, chartsCfg, content);
    col->addWidget(m_charts);
    col->addSpacing(36);
    m_table = new QLXSlmRealTableView(device, content);
    col->addWidget(m_table);
}
