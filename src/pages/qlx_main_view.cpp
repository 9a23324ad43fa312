/*
 * Shows one page at a time under a fixed top bar and replaces it when the state behind it changes.
 * rebuild() asks chooseMainPage() what to show, connects to the notifiers that this choice read,
 * and has buildPage() make the widget through the factories in QLXShellParts. A change only
 * schedules the next rebuild, so several changes in one step cost one build. Record pages also get
 * an add-chart action, which the free functions at the top carry out: they make a chart, give it a
 * key the record holds, append it to the page's chart list and start a save.
 */
#include "pages/qlx_main_view.h"

#include "card/qlx_main_menu_button.h"
#include "cfg/local_files/qlx_local_manage.h"
#include "cfg/qlx_config.h"
#include "data/cfg/qlx_fft_cfg.h"
#include "data/cfg/qlx_fft_history_cfg.h"
#include "data/cfg/qlx_oct_cfg.h"
#include "data/cfg/qlx_oct_history_cfg.h"
#include "data/cfg/qlx_slm_cfg.h"
#include "data/cfg/qlx_slm_history_cfg.h"
#include "data/cfg/qlx_statistics_cfg.h"
#include "data/cfg/qlx_statistics_history_cfg.h"
#include "data/fft/qlx_fft_history_data.h"
#include "data/octave/qlx_oct_history_data.h"
#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "data/qlx_history_data.h"
#include "data/qlx_record_memory.h"
#include "data/statistics/qlx_statistics_history_data.h"
#include "pages/common/qlx_chart_setting.h"
#include "pages/fft/qlx_fft_chart_setting.h"
#include "pages/qlx_about_popup.h"
#include "pages/qlx_blank_page.h"
#include "pages/qlx_setting_dialog.h"
#include "platform/ui/qlx_overlay.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/custom_toast/qlx_toast_util.h"
#include "utils/qlx_functions.h"
#include "utils/qlx_logger.h"
#include "utils/widgets/qlx_modal_win_widget.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {
class Filled : public QWidget
{
public:
    Filled(QColor fill, QWidget *parent) : QWidget(parent), m_fill(fill) {}

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_fill); }

private:
    QColor m_fill;
};

// Null until the configuration and its global setup exist; the pointer is borrowed from the
// configuration, which keeps ownership.
QLXRealGlobalSetup *globalSetup()
{
    auto *config = QLXConfig::to();
    return config ? config->qlxRealGlobalSetup.get() : nullptr;
}

void saveLocalFilesTree()
{
    // Started, not awaited: the added chart stays whatever the save does.
    auto *config = QLXConfig::to();
    if (config && config->qlxLocalManage)
        config->qlxLocalManage->syncToLocal();
}

// Whether `record` holds what a chart of `type` draws of `key`.
bool recordHolds(const QLXHistoryData &record, QLXChartType type, const QString &key)
{
    if (auto *oct = dynamic_cast<const QLXOctHistoryData *>(&record); oct && type == QLXChartType::bar)
        return oct->curveList.spectrumTable.hasName(key);
    // Each special kind of record answers here for one chart type only. An FFT record asked about
    // a line chart falls through to the time curves at the end, just as an octave record does for
    // anything but a bar chart.
    if (auto *fft = dynamic_cast<const QLXFFTHistoryData *>(&record); fft && type == QLXChartType::fft)
        return std::any_of(fft->curveList.spectra.cbegin(), fft->curveList.spectra.cend(),
                           [&key](const QLXHistCurveData &s) { return s.name == key; });
    // A statistics record holds one data type, so a step-area chart fits only that key. With no
    // data type set the answer is false, without a look at the time curves.
    if (auto *stat = dynamic_cast<const QLXStatisticsHistoryData *>(&record);
        stat && type == QLXChartType::stepArea)
        return stat->dataType && *stat->dataType == key;
    const auto &curves = record.recordTimeCurves();
    return std::any_of(curves.cbegin(), curves.cend(),
                       [&key](const QLXSlmHistCurveData &c) { return c.name == key; });
}

// A new chart on a record starts with the first of its keys that the record
// holds: its default key, then the keys its chooser offers, in their order.
void takeHeldKey(QLXSLMChartCfg &chart, QLXChartType type, const QLXHistoryData *record)
{
    // Without a record, or for a chart that starts with no keys, the chart keeps its content as
    // made.
    if (!record || chart.listContent.isEmpty())
        return;
    QStringList keys = chart.listContent;
    if (type == QLXChartType::fft)
        keys << QLXFFTChartSetting::spectrumKeys();
    else
        for (const QLXChartSetting::Group &g : QLXChartSetting::groupsFor(chart))
            keys << g.keys;
    // The first match replaces the whole list. If the default is A, the chooser offers B then C,
    // and the record holds B and C, the chart starts with B alone. When nothing matches, the
    // default content stays. A default key that the chooser offers again does no harm, as the
    // first match ends the search.
    for (const QString &key : std::as_const(keys))
        if (recordHolds(*record, type, key)) {
            chart.listContent = QStringList{key};
            return;
        }
}

void addChartOfType(QLXAppType app, const std::shared_ptr<QLXHistoryCfg> &list, QLXChartType type,
                    std::optional<QLXLnType> lnType, const std::shared_ptr<QLXHistoryData> &record)
{
    // The chart is made whole, its key taken, before it joins the list,
    // whose watchers draw it at once.
    QLXChartList made;
    // True only if the list is of the kind that belongs to `app`. A null list fails the cast as
    // well, so the check below also guards the append.
    bool fits = false;
    switch (app) {
    case QLXAppType::fft:
        fits = bool(std::dynamic_pointer_cast<QLXFFTHistoryCfg>(list));
        qlxcharts::addFftChart(made, type);
        break;
    case QLXAppType::oct1:
    case QLXAppType::oct3:
        fits = bool(std::dynamic_pointer_cast<QLXOctHistoryCfg>(list));
        qlxcharts::addOctChart(made, type);
        break;
    case QLXAppType::statistic:
        fits = bool(std::dynamic_pointer_cast<QLXStatisticsHistoryCfg>(list));
        qlxcharts::addStatisticsChart(made, type, lnType.value_or(QLXLnType::ln));
        break;
    case QLXAppType::slm:
        fits = bool(std::dynamic_pointer_cast<QLXSLMHistoryCfg>(list));
        qlxcharts::addSlmChart(made);
        // This app has a single kind of chart, so whatever type came in, the key is looked up
        // among the time curves.
        type = QLXChartType::line;
        break;
    }
    // Nothing reaches the list unless exactly one chart was made, so a type that yields none
    // leaves both the list and the saved tree alone.
    if (!fits || made.size() != 1)
        return;
    const std::shared_ptr<QLXSLMChartCfg> chart = made.at(0);
    takeHeldKey(*chart, type, record.get());
    list->list.append(chart);
    saveLocalFilesTree();
}

void openChartTypeDialog(QLXAppType app, std::shared_ptr<QLXHistoryCfg> list, std::optional<QLXLnType> lnType,
                         std::shared_ptr<QLXHistoryData> record)
{
    const auto &factory = QLXShellParts::instance().chartTypeDialog;
    QLXOverlay *overlay = QLXOverlay::of();
    if (!factory || !overlay) {
        qlxlog::info(QStringLiteral("chart-type dialog not available"));
        return;
    }
    QLXOverlay::PanelOptions opt;
    opt.animationMs = 200;
    // The builder captures copies, so it does not depend on this function's locals. It also holds
    // the record, if there is one, for as long as the builder or the confirm action exists.
    overlay->openPanel(
        QLXMainViewPage::chartTypeDialogKey(),
        [factory, app, list, lnType, record](QLXOverlay::Closer close) -> QWidget * {
            // The chosen type lives as long as the dialog's confirm action.
            auto type = std::make_shared<Observable<QLXChartType>>(QLXChartType::line);
            QLXChartTypeDialogArgs args;
            args.appType = app;
            args.width = 600;
            args.height = 372;
            args.onClose = close;
            // The type is read when the user confirms, not now; until then it stands at line
            // unless the dialog changes it through `args.chartType`, which points to the same
            // observable.
            args.onConfirm = [app, list, type, lnType, record] {
                addChartOfType(app, list, type->value(), lnType, record);
            };
            args.chartType = type.get();
            args.lnType = lnType;
            QWidget *body = factory(args);
            // With no body from the factory, an empty one of the same size still gives a dialog
            // that can be closed.
            if (!body) {
                body = new QWidget();
                body->setFixedSize(600, 372);
            }
            return new QLXModalWinWidget(420, 600, close, QStringLiteral("图形类型"), body);
        },
        opt);
}
} // namespace

QLXMainViewPage::QLXMainViewPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mainView"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *top = new Filled(Qt::white, this);
    top->setObjectName(QStringLiteral("mainViewTopBar"));
    top->setFixedHeight(48);
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(16, 0, 20, 0);
    row->setSpacing(0);
    m_dataTab = new QLXMainMenuButton(QStringLiteral("数据查看"), 0, 100, top);
    m_deviceTab = new QLXMainMenuButton(QStringLiteral("设备管理"), 1, 100, top);
    m_dataTab->setFixedHeight(48);
    m_deviceTab->setFixedHeight(48);
    row->addWidget(m_dataTab);
    row->addWidget(m_deviceTab);
    row->addStretch(1);
    QLXIconButton::Options ao;
    ao.hoverImage = QStringLiteral("images/user_in.png");
    ao.image = QStringLiteral("images/user_out.png");
    ao.tooltip = QStringLiteral("关于");
    ao.onTap = [this] { showUserInfoDialog(); };
    m_about = new QLXIconButton(ao, top);
    m_about->setObjectName(QStringLiteral("aboutButton"));
    QLXIconButton::Options so;
    so.hoverImage = QStringLiteral("images/set_in.png");
    so.image = QStringLiteral("images/set_out.png");
    so.tooltip = QStringLiteral("设置");
    so.color = Qt::black; // the gear is drawn light; the top bar is white
    so.onTap = [] { QLXSettingPage::open(); };
    m_settings = new QLXIconButton(so, top);
    m_settings->setObjectName(QStringLiteral("settingsButton"));
    row->addWidget(m_about);
    row->addSpacing(16);
    row->addWidget(m_settings);
    col->addWidget(top);

    auto *content = new Filled(QColor::fromRgba(0xFFEEEEEE), this);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(16, 16, 16, 16);
    m_panel = new Filled(Qt::white, content);
    m_panel->setObjectName(QStringLiteral("mainViewPanel"));
    auto *panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(m_panel);
    // The only stretch in the column: extra height goes to the content area, and the top bar stays
    // at 48.
    col->addWidget(content, 1);

    // Needs m_panel and its layout, so it comes after all the widgets are in place.
    rebuild();
}

// The loading layer is closed through its own callback; if the view goes while a record is still
// being parsed, this is the last chance to call it.
QLXMainViewPage::~QLXMainViewPage()
{
    if (m_closeLoading)
        m_closeLoading();
}

void QLXMainViewPage::scheduleRebuild()
{
    // Of three changes in one step, the first starts the timer and the other two return here,
    // which gives one build.
    if (m_scheduled)
        return;
    m_scheduled = true;
    // Waiting for the event loop also means that a widget on the page can cause the change from
    // its own handler without being deleted inside it. The timer is dropped if this view is
    // destroyed first.
    QTimer::singleShot(0, this, [this] {
        // A direct call of rebuild() in the meantime has cleared the flag and done the work
        // already.
        if (m_scheduled)
            rebuild();
    });
}

void QLXMainViewPage::rebuild()
{
    // Cleared first, so a change that arrives during the build schedules another one.
    m_scheduled = false;
    // Each choice reads different observables, so the old connections all go; otherwise a device
    // no longer shown would keep causing rebuilds.
    for (const auto &c : m_watches)
        disconnect(c);
    m_watches.clear();

    auto *config = QLXConfig::to();
    QLXUsrConfig *usr = config ? config->usrConfig.get() : nullptr;
    QLXData *hub = QLXData::to();
    if (hub) {
        m_choice = chooseMainPage(usr ? usr->mainViewIndex.value() : 0,
                                  usr ? usr->mainViewIndex.notifier() : nullptr, *hub);
    } else {
        // Without a data hub only the view index counts: 0 gives the blank page, any other value
        // the device page. The index is still watched.
        m_choice = QLXMainPageChoice();
        if (usr && usr->mainViewIndex.value() != 0)
            m_choice.kind = QLXMainPageKind::devicePage;
        if (usr)
            m_choice.watched.push_back(usr->mainViewIndex.notifier());
    }
    // Connected before the calls below that may load a record, so that a change they cause is not
    // missed.
    for (ObservableNotifier *n : m_choice.watched)
        m_watches << connect(n, &ObservableNotifier::changed, this, [this] { scheduleRebuild(); });
    // The choice holds a plain pointer to the device, so its destruction must lead to a new
    // choice.
    if (m_choice.device)
        m_watches << connect(m_choice.device, &QObject::destroyed, this, [this] { scheduleRebuild(); });
    waitForParsedRecord();
    if (m_choice.reopenNode && hub)
        hub->hitTestRealViewSelectedData(m_choice.reopenNode); // rebuilds this view once it is in
    // Told on every rebuild, with null when the choice is not a history page, so the record shown
    // before does not go on counting as shown.
    QLXRecordMemory::instance().shown(m_choice.kind == QLXMainPageKind::historyPage
                                          ? std::dynamic_pointer_cast<QLXHistoryData>(m_choice.record)
                                          : nullptr);

    // The old page goes before the new one is built, so two pages never share the panel. Deleting
    // it also clears the guarded pointer.
    if (m_page)
        delete m_page.data();
    QWidget *page = buildPage();
    // Reached for the blank kind, and also when a factory, a device or a chart list is missing. An
    // unreadable file's reason and path are taken from the master node, where chooseMainPage()
    // found the mark.
    if (!page) {
        LocalNode *unreadable = m_choice.unreadableNode ? m_choice.unreadableNode->master() : nullptr;
        page = unreadable ? new QLXBlankPage(unreadable->unreadable, unreadable->unreadableWhy,
                                             QLXLocalManage::getLocalPath(unreadable))
                          : new QLXBlankPage();
        // Keeps pageKind() true to what is on screen when a chosen page could not be built.
        m_choice.kind = QLXMainPageKind::blank;
    }
    page->setParent(m_panel);
    m_panel->layout()->addWidget(page);
    // setParent() hides a widget, so it has to be shown again, even inside a visible panel.
    page->show();
    m_page = page;
    ++m_builds;
}

// Returns null when the shell has no factory for the chosen kind or the page needs a device and
// there is none; rebuild() then puts a blank page in its place.
QWidget *QLXMainViewPage::buildPage()
{
    const auto &parts = QLXShellParts::instance();
    switch (m_choice.kind) {
    case QLXMainPageKind::devicePage:
        return parts.devicePage ? parts.devicePage() : nullptr;
    case QLXMainPageKind::realPage:
        return parts.realPage && m_choice.device ? parts.realPage(m_choice.device) : nullptr;
    case QLXMainPageKind::calibrationPage:
        return parts.calibrationPage && m_choice.device ? parts.calibrationPage(m_choice.device) : nullptr;
    case QLXMainPageKind::historyPage:
        return buildHistoryPage();
    case QLXMainPageKind::blank:
        break;
    }
    return nullptr;
}

// The two octave apps keep separate lists, so a chart added under one does not turn up under the
// other. Null until the global setup and that app's configuration exist.
std::shared_ptr<QLXHistoryCfg> QLXMainViewPage::meterChartList(QLXAppType app)
{
    QLXRealGlobalSetup *setup = globalSetup();
    if (!setup)
        return nullptr;
    switch (app) {
    case QLXAppType::slm:
        return setup->slmCfg ? setup->slmCfg->slmHistoryCfg : nullptr;
    case QLXAppType::oct1:
        return setup->oct1Cfg ? setup->oct1Cfg->octHistoryCfg : nullptr;
    case QLXAppType::oct3:
        return setup->oct3Cfg ? setup->oct3Cfg->octHistoryCfg : nullptr;
    case QLXAppType::statistic:
        return setup->statisticsCfg ? setup->statisticsCfg->historyCfg : nullptr;
    case QLXAppType::fft:
        return setup->fftCfg ? setup->fftCfg->historyCfg : nullptr;
    }
    return nullptr;
}

std::function<void()> QLXMainViewPage::addChartAction(QLXAppType app,
                                                      std::shared_ptr<QLXHistoryCfg> chartList,
                                                      std::optional<QLXLnType> lnType,
                                                      std::shared_ptr<QLXBaseData> record)
{
    // A weak hold: the action lives with the page, the record with its node.
    std::weak_ptr<QLXHistoryData> weak = std::dynamic_pointer_cast<QLXHistoryData>(record);
    // With one kind of chart there is nothing to ask, so the chart is added at once.
    if (app == QLXAppType::slm)
        return [chartList, weak] {
            addChartOfType(QLXAppType::slm, chartList, QLXChartType::line, std::nullopt, weak.lock());
        };
    // The record is looked up at the tap. If it is gone by then, the null pointer only means that
    // the new chart keeps its default keys.
    return [app, chartList, lnType, weak] { openChartTypeDialog(app, chartList, lnType, weak.lock()); };
}

QWidget *QLXMainViewPage::buildHistoryPage()
{
    if (!m_choice.recordView || !m_choice.record)
        return nullptr;
    const auto &parts = QLXShellParts::instance();
    const QLXRecordView &view = *m_choice.recordView;
    const QLXAppType app = view.appType;
    // A record from a local file brings its own chart list; a meter's record uses the shared one,
    // so a chart added there stays for the meter's next record.
    auto chartList = m_choice.localRecord ? view.historyCfg : meterChartList(app);
    if (!chartList || !parts.historyPage)
        return nullptr;

    // Told once per record, when it is first shown.
    if (auto record = std::dynamic_pointer_cast<QLXHistoryData>(m_choice.record);
        record && !record->clockJumps.empty() && !record->clockJumpsTold) {
        // Marked on the record, not on the page, so rebuilding the page does not repeat the
        // message.
        record->clockJumpsTold = true;
        QLXFunctions::showToast(QStringLiteral("记录中的时间有跳变，跳变处按记录原样显示"), 4000);
    }

    QLXHistoryPageArgs args;
    args.data = m_choice.record;
    args.historyCfg = chartList;
    args.appType = app;
    // The device's name is among the observables watched for a meter's record, so renaming the
    // device rebuilds the page with the new title.
    if (!m_choice.localRecord && m_choice.device)
        args.title = m_choice.device->name.value();
    args.chartContainer =
        parts.historyChartContainer ? parts.historyChartContainer(app, m_choice.record, chartList) : nullptr;
    args.onAddChart = addChartAction(app, chartList, view.lnType, m_choice.record);
    if (!m_choice.localRecord)
        args.deviceNode = m_choice.deviceNode;
    args.table = parts.historyTable ? parts.historyTable(app, m_choice.record) : nullptr;
    args.tableHeight = app == QLXAppType::statistic ? 300 : 150;
    QWidget *page = parts.historyPage(args);
    // No page has taken over the chart area and the table, so they are deleted here; either may be
    // null, which delete allows.
    if (!page) {
        delete args.chartContainer;
        delete args.table;
    }
    return page;
}

void QLXMainViewPage::waitForParsedRecord()
{
    if (!m_choice.parsingNode) {
        // The member is emptied before the callback runs, so neither a nested call nor the
        // destructor can close the same layer twice.
        if (m_closeLoading)
            std::exchange(m_closeLoading, nullptr)();
        return;
    }
    // Rebuilds while the file is still being parsed keep the layer that is already up instead of
    // stacking another.
    if (!m_closeLoading)
        m_closeLoading = QLXToastUtil::showLoading(QStringLiteral("正在加载..."));
    // Called on every rebuild that still waits, since the chosen file may have changed while the
    // layer stayed open.
    if (auto *config = QLXConfig::to(); config && config->qlxLocalManage)
        config->qlxLocalManage->hurry(m_choice.parsingNode.get());
}

void QLXMainViewPage::showUserInfoDialog()
{
    QLXAboutPopup::show(m_about);
}
