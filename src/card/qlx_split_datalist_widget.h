#pragma once
// The lower part of the data-list panel: the device tree panel above the
// local files panel, with a divider the user drags. The device tree area's
// height is kept for the rest of the run once it is 100 or more; a window
// made too small squeezes it, and grown again it gets that height back.

#include <QWidget>
#include <functional>
#include <memory>

class SplitView;
class SplitViewController;

// The factories of the two areas' panels, given by the screens that plug
// them in; an empty one (or one giving nullptr) gives an empty panel.
struct QLXDataListPanels
{
    std::function<QWidget *()> devices;
    std::function<QWidget *()> localFiles;
};

class QLXSplitDatalistWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QLXSplitDatalistWidget(const QLXDataListPanels &panels = {}, QWidget *parent = nullptr);
    ~QLXSplitDatalistWidget() override;

    SplitView *splitView() const { return m_view; }
    SplitViewController *controller() const { return m_controller.get(); }
    // The panels the two areas show.
    QWidget *devicesPanel() const { return m_devices; }
    QWidget *localFilesPanel() const { return m_localFiles; }

    // What the panel does after each applied drag step of the divider.
    void dividerMoved();

private:
    void giveTreeItsHeight();

    std::unique_ptr<SplitViewController> m_controller;
    SplitView *m_view = nullptr;
    QWidget *m_devices = nullptr;
    QWidget *m_localFiles = nullptr;
};
