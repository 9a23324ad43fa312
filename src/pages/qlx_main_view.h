#pragma once
// The main view beside the data-list panel: the top bar with the two tabs,
// the about and settings buttons, and the content area showing the one page
// chosen from the settings' view index and the data hub's selection. The
// content is rebuilt only when an observable that the last choice read
// changes; live frames never reach it.

#include "pages/qlx_main_view_choice.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QLXIconButton;
class QLXMainMenuButton;
class QLXHistoryCfg;

class QLXMainViewPage : public QWidget
{
    Q_OBJECT
public:
    explicit QLXMainViewPage(QWidget *parent = nullptr);
    ~QLXMainViewPage() override;

    QLXMainPageKind pageKind() const { return m_choice.kind; }
    QWidget *currentPage() const { return m_page; }
    int buildCount() const { return m_builds; }
    QLXMainMenuButton *dataTab() const { return m_dataTab; }
    QLXMainMenuButton *deviceTab() const { return m_deviceTab; }
    QLXIconButton *aboutButton() const { return m_about; }
    QLXIconButton *settingsButton() const { return m_settings; }

    // Builds the page for the current state at once (otherwise a change is
    // taken up after the current step, so a burst of changes builds once).
    void rebuild();

    // The chart list a meter's record of `app` shares with every record of that app.
    static std::shared_ptr<QLXHistoryCfg> meterChartList(QLXAppType app);
    // The add-chart action of a record page of `app` on `chartList`; the new
    // chart starts with a key that `record` holds, where it holds one.
    static std::function<void()> addChartAction(QLXAppType app, std::shared_ptr<QLXHistoryCfg> chartList,
                                                std::optional<QLXLnType> lnType,
                                                std::shared_ptr<QLXBaseData> record = nullptr);
    static QString chartTypeDialogKey() { return QStringLiteral("chart_setting"); }

private:
    void scheduleRebuild();
    QWidget *buildPage();
    QWidget *buildHistoryPage();
    void showUserInfoDialog();
    // The loading layer while the chosen local record file is still parsed.
    void waitForParsedRecord();

    QLXMainPageChoice m_choice;
    QPointer<QWidget> m_page;
    QWidget *m_panel = nullptr;
    QLXMainMenuButton *m_dataTab = nullptr;
    QLXMainMenuButton *m_deviceTab = nullptr;
    QLXIconButton *m_about = nullptr;
    QLXIconButton *m_settings = nullptr;
    QList<QMetaObject::Connection> m_watches;
    std::function<void()> m_closeLoading;
    bool m_scheduled = false;
    int m_builds = 0;
};
