/*
 * Fills the shell's slots with lambdas, so code that calls a slot needs no include of the concrete
 * page behind it. No page is built here: a widget is made when its slot is called, from the
 * arguments given then. The lambdas capture nothing, so they stay valid after the install returns.
 */
#include "main/qlx_shell_wiring.h"

#include "card/qlx_real_devices_page.h"
#include "data/qlx_history_data.h"
#include "data/statistics/qlx_statistics_history_data.h"
#include "pages/calibration/qlx_calibration_page.h"
#include "pages/common/qlx_history_chart_container.h"
#include "pages/common/qlx_history_page.h"
#include "pages/common/qlx_history_table_view.h"
#include "pages/device/qlx_device_page.h"
#include "pages/qlx_real_chart_container.h"
#include "pages/qlx_real_page.h"
#include "pages/qlx_shell_parts.h"
#include "pages/statistic/qlx_statistics_chart_type.h"
#include "pages/statistic/realPage/qlx_statistics_real_chart_page.h"

// Must run before QLXAppWindow is created, as MyApp::build() does: that constructor already builds
// the home page.
void installShellParts()
{
    auto &p = QLXShellParts::instance();
    p.devicesPanel = [] { return new QLXRealDevicesPage(); };
    p.devicePage = [] { return new QLXDevicePage(); };
    p.realPage = [](QLXDevice *device) { return new QLXRealPage(device); };
    p.calibrationPage = [](QLXDevice *device) { return new QLXCalibrationPage(device); };
    p.historyPage = [](const QLXHistoryPageArgs &args) -> QWidget * { return QLXHistoryPage::create(args); };
    p.historyChartContainer = [](QLXAppType app, std::shared_ptr<QLXBaseData> data,
                                 std::shared_ptr<QLXHistoryCfg> historyCfg) {
        return QLXHistoryChartContainerBase::create(app, data, historyCfg);
    };
    p.historyTable = [](QLXAppType app, std::shared_ptr<QLXBaseData> data) {
        return QLXHistoryTableView::create(app, data);
    };
    p.chartTypeDialog = [](const QLXChartTypeDialogArgs &a) -> QWidget * {
        // One body per app; an app without its own dialog yet gets the empty body.
        switch (a.appType) {
        // A request without an lnType is passed on as ln.
        case QLXAppType::statistic:
            return new QLXStatisticsChartType(a.width, a.height, a.onClose, a.onConfirm, a.chartType,
                                              a.lnType.value_or(QLXLnType::ln));
        case QLXAppType::fft:
            return nullptr;
        case QLXAppType::oct1:
        case QLXAppType::oct3:
            return nullptr;
        case QLXAppType::slm:
            return nullptr;
        }
        // Reached only when appType matches no case; without a default label, compilers can warn
        // about an unhandled enumerator.
        return nullptr;
    };
    // These slots belong to QLXRealChartContainer, not to the shell's instance.
    auto &chartViews = QLXRealChartContainer::chartViews();
    chartViews.statistic = [](QLXDevice *device, int chartIndex) -> QWidget * {
        return new QLXStatisticsRealChartView(device, chartIndex);
    };
    // An empty result means the data is no history record, so callers check before reading the
    // view.
    p.describeRecord = [](const QLXBaseData &d) -> std::optional<QLXRecordView> {
        auto *r = dynamic_cast<const QLXHistoryData *>(&d);
        if (!r)
            return std::nullopt;
        QLXRecordView v;
        v.appType = r->appType;
        v.historyCfg = r->historyCfg;
        // Other history records leave the view's lnType as constructed; a statistics record may
        // itself hold an empty one.
        if (auto *st = dynamic_cast<const QLXStatisticsHistoryData *>(r))
            v.lnType = st->lnType;
        return v;
    };
}
