#include "card/qlx_split_datalist_widget.h"

#include "cfg/qlx_config.h"
#include "utils/split_view/split_view.h"

#include <QVBoxLayout>

namespace {
QWidget *makePanel(const std::function<QWidget *()> &factory, const QString &name)
{
    QWidget *w = factory ? factory() : nullptr;
    if (!w)
        w = new QWidget(); // the panel of a subsystem not plugged in yet
    w->setObjectName(name);
    return w;
}
} // namespace

QLXSplitDatalistWidget::QLXSplitDatalistWidget(const QLXDataListPanels &panels, QWidget *parent)
    : QWidget(parent), m_controller(std::make_unique<SplitViewController>())
{
    m_devices = makePanel(panels.devices, QStringLiteral("devicesPanel"));
    m_localFiles = makePanel(panels.localFiles, QStringLiteral("localFilesPanel"));
    auto *config = QLXConfig::to();
    const double treeHeight =
        config && config->qlxRealGlobalSetup ? config->qlxRealGlobalSetup->devicesAreaHeight.value() : 300.0;
    m_controller->setAreas({SplitArea(treeHeight, std::nullopt, 10, std::nullopt, m_devices),
                            SplitArea(300.0, std::nullopt, 10, std::nullopt, m_localFiles)});

    m_view = new SplitView(m_controller.get(),
                           [](const SplitArea &area) -> QWidget * { return area.content.data(); });
    m_view->unboundedWidth = 500;
    m_view->unboundedHeight = 500;
    m_view->onDividerTap = [](int) {};
    m_view->onDividerDoubleTap = [](int) {};
    m_view->onDividerDragUpdate = [this](int) { dividerMoved(); };
    m_view->onResized = [this] { giveTreeItsHeight(); };
    auto *theme = new SplitViewTheme(SplitViewThemeData(2, SplitDividerPainters::background()), m_view, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(theme);
}

QLXSplitDatalistWidget::~QLXSplitDatalistWidget()
{
    // The view lets go of the controller before the controller goes.
    delete m_view;
    m_view = nullptr;
}

// A squeeze takes the local files area first, then the tree; the space
// that comes back goes to the tree up to its kept height, and the rest to
// the local files area, which keeps its least height meanwhile.
void QLXSplitDatalistWidget::giveTreeItsHeight()
{
    auto *config = QLXConfig::to();
    std::vector<SplitArea> areas = m_controller->areas();
    if (!config || !config->qlxRealGlobalSetup || areas.size() != 2 || areas[0].flex || areas[1].flex)
        return;
    const double tree = areas[0].size.value_or(0);
    const double files = areas[1].size.value_or(0);
    const double kept = config->qlxRealGlobalSetup->devicesAreaHeight.value();
    const double wanted = std::min(kept, tree + std::max(0.0, files - areas[1].min.value_or(0)));
    if (wanted <= tree + 0.5)
        return;
    SplitAreaHelper::setSize(areas[0], wanted);
    SplitAreaHelper::setSize(areas[1], tree + files - wanted);
    m_controller->setAreas(std::move(areas));
}

void QLXSplitDatalistWidget::dividerMoved()
{
    if (m_controller->areas().empty())
        return;
    const double size = m_controller->areas().front().size.value_or(0);
    // A tree squeezed below 100 pixels is shown so but not kept.
    auto *config = QLXConfig::to();
    if (size >= 100 && config && config->qlxRealGlobalSetup)
        config->qlxRealGlobalSetup->devicesAreaHeight.set(size);
}
