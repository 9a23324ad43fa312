#include "main/qlx_shell_wiring.h"

#include "card/qlx_real_devices_page.h"
#include "data/qlx_history_data.h"
#include "data/statistics/qlx_statistics_history_data.h"
#include "pages/calibration/qlx_calibration_page.h"
#include "pages/device/qlx_device_page.h"
#include "pages/local/qlx_local_file_page.h"
#include "pages/qlx_shell_parts.h"

void installShellParts()
{
    auto &p = QLXShellParts::instance();
    p.devicesPanel = [] { return new QLXRealDevicesPage(); };
    p.localFilesPanel = [] { return new QLXLocalFilePage(); };
    p.devicePage = [] { return new QLXDevicePage(); };
    p.calibrationPage = [](QLXDevice *device) { return new QLXCalibrationPage(device); };
    p.describeRecord = [](const QLXBaseData &d) -> std::optional<QLXRecordView> {
        auto *r = dynamic_cast<const QLXHistoryData *>(&d);
        if (!r)
            return std::nullopt;
        QLXRecordView v;
        v.appType = r->appType;
        v.historyCfg = r->historyCfg;
        if (auto *st = dynamic_cast<const QLXStatisticsHistoryData *>(r))
            v.lnType = st->lnType;
        return v;
    };
}
