#pragma once
// A clean shell environment for the screen tests: settings read from a
// temporary folder, translations, the data hub, no animations, and the
// plug-in points of the shell left empty.

#include "cfg/qlx_config.h"
#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "pages/qlx_shell_parts.h"
#include "platform/registry.h"
#include "platform/ui/qlx_overlay.h"
#include "support/test_env.h"

#include <memory>

struct ShellEnv
{
    // Declared first and so destroyed last; config and hub are borrowed pointers that this struct
    // never frees.
    TestEnv env;
    QLXConfig *config = nullptr;
    QLXData *hub = nullptr;

    explicit ShellEnv(int debounceMs = 30)
    {
        QLXOverlay::setAnimationsEnabled(false);
        QLXShellParts::reset();
        // Set before startConfig, so the config starts with the test's timing.
        QLXUsrConfig::timing() = {debounceMs, 60000, 60};
        config = env.startConfig();
        env.startTranslations();
        // The registry takes over the hub; the returned pointer is only for access.
        hub = Registry::put(std::make_unique<QLXData>());
    }
    // Clears hooks a test installed, so they don't reach the next one.
    ~ShellEnv() { QLXShellParts::reset(); }
    QLXUsrConfig &usr() { return *config->usrConfig; }
};

// A stand-in record of one app; the shell only ever reads it through describeRecord.
class FakeRecord : public QLXBaseData
{
public:
    FakeRecord(QLXAppType app, std::shared_ptr<QLXHistoryCfg> cfg)
        : QLXBaseData(QStringLiteral("rec"), QStringLiteral("SN1")), app(app), cfg(std::move(cfg))
    {
    }
    QLXAppType app;
    std::shared_ptr<QLXHistoryCfg> cfg;
};

// Not a record of the five apps.
class OtherData : public QLXBaseData
{
public:
    OtherData() : QLXBaseData(QString(), QStringLiteral("SN1")) {}
};

inline void describeFakeRecords()
{
    QLXShellParts::instance().describeRecord = [](const QLXBaseData &d) -> std::optional<QLXRecordView> {
        // The pointer form of dynamic_cast gives null for other types, so OtherData ends up as
        // nullopt.
        auto *r = dynamic_cast<const FakeRecord *>(&d);
        if (!r)
            return std::nullopt;
        QLXRecordView v;
        v.appType = r->app;
        v.historyCfg = r->cfg;
        // Only statistic records get an lnType here.
        if (r->app == QLXAppType::statistic)
            v.lnType = QLXLnType::sl;
        return v;
    };
}

// One meter's device tree as the hub builds it.
struct MeterTree
{
    // Declared before the nodes, so it outlives the tree's own references to them; they are built
    // with its raw pointer.
    std::unique_ptr<QLXDevice> device;
    std::shared_ptr<QLXDeviceNode> root, live, branch, cal;
    std::shared_ptr<QLXDeviceNode> folders[5];
    std::shared_ptr<QLXDeviceNode> records[5];

    explicit MeterTree(const QString &sn = QStringLiteral("SN1"))
    {
        device = std::make_unique<QLXDevice>(QLXDeviceModel::devQlx7400, sn, QLXDeviceConnectMethod::newWork,
                                             true, QStringLiteral("127.0.0.1"));
        device->name.set(QStringLiteral("Meter ") + sn);
        QLXDevice *d = device.get();
        root = std::make_shared<QLXDeviceNode>(QLXRealViewType::none, d, device->name.value() + " " + sn);
        live = child(root, QLXRealViewType::real, QStringLiteral("实时数据"));
        branch = child(root, QLXRealViewType::history, QStringLiteral("历史回放"));
        // Folder and record share the index of their app, so records[i] lies under folders[i].
        for (QLXAppType app : kAllAppTypes) {
            const int i = qlxapp::index(app);
            folders[i] = child(branch, QLXRealViewType::history, qlxapp::viewName(app));
            records[i] =
                child(folders[i], QLXRealViewType::history, QStringLiteral("rec"), QLXLocalNodeType::file);
        }
        cal = child(root, QLXRealViewType::cal, QStringLiteral("校准记录"));
    }
    // Needs the device to exist already, and attaches the node before returning it.
    std::shared_ptr<QLXDeviceNode> child(const std::shared_ptr<QLXDeviceNode> &parent, QLXRealViewType type,
                                         const QString &text,
                                         QLXLocalNodeType kind = QLXLocalNodeType::folder)
    {
        auto n = std::make_shared<QLXDeviceNode>(type, device.get(), text, kind);
        parent->appendChild(n);
        return n;
    }
};
