#pragma once
// The data hub: the device tree of every managed meter, the roots shown after
// a search, the selection, the workspace view type, the calibration records
// of the meter shown last, and the three event buses.

#include "cfg/devices/qlx_device_node.h"
#include "cfg/local_files/qlx_local_node.h"
#include "data/qlx_calibration_record.h"
#include "data/qlx_device.h"
#include "data/qlx_event_buses.h"
#include "network_device/qlx_http_device.h"
#include "platform/observable.h"
#include "utils/qlx_app_type.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <memory>
#include <vector>

class QLXRecordLoader;

using QLXDeviceNodePtr = std::shared_ptr<QLXDeviceNode>;

// Installs itself as the meters' host, the control client's receiver and
// the local trees' search and selection while it lives, and follows the
// meter list of the configuration there is when it is made.
class QLXData : public QLXDeviceHost, public QLXHttpDeliveries
{
public:
    QLXData();
    ~QLXData() override;

    QCoro::Task<QLXData *> initConfig() { co_return this; }
    static QLXData *to();

    ObservableList<QLXDeviceNodePtr> deviceNodes;       // one root per managed meter
    ObservableList<QLXDeviceNodePtr> searchDeviceNodes; // the roots shown
    Observable<bool> treeChanged{false};
    Observable<QLXDeviceNodePtr> selectedNode;
    QLXJumpEventBus jumpEventBus;
    QLXTreeRefreshEventBus treeRefreshEventBus;
    QLXRealDataEventBus realDataEventBus;
    Observable<QLXWorkSpaceViewType> workSpaceViewType{QLXWorkSpaceViewType::real};
    Observable<std::shared_ptr<LocalNode>> selectedLocalNode;
    Observable<QString> searchText;
    // Held with the meter they belong to, so a page never shows another's.
    ObservableList<std::shared_ptr<CalibrationRecord>> calibrationRecords;
    QPointer<QLXDevice> calibrationDevice;
    // The newest calibration query: a reply to an older one, or one that
    // comes after its page was closed, is dropped.
    quint64 calibrationQueries = 0;

    void updateDeviceNodes();
    void updateSearch();
    void _updateSearchDevice();
    static std::vector<QLXDeviceNodePtr> getHistoryFilterNode(const QLXDeviceNode &branch,
                                                              const QString &text);
    static QLXDeviceNodePtr getDeviceNode(const QLXDeviceNode &node,
                                          const std::vector<QLXDeviceNodePtr> &list);
    QCoro::Task<bool> hitTestRealViewSelectedData(QLXDeviceNodePtr node);
    bool hitTestLocalFileSelectedData();
    void updateDeviceHistoryNodes(QLXDevice *device);
    void updateDeviceAppHistoryNodesWithNoSelected(QLXDevice *device, QLXAppType app);
    QCoro::Task<void> updateDeviceAppHistoryNodes(QLXDevice *device, QLXAppType app, QString selectName);
    bool isAddrExist(const QString &ip) const;
    // After the meter list loaded: the first meter's root when nothing is selected.
    void selectFirstRootIfNone();

    // The roots of one meter, for the rebuilds.
    QLXDeviceNodePtr rootOf(const QLXDevice *device) const;
    static QLXDeviceNodePtr buildDeviceTree(QLXDevice *device);
    static void fillAppFolder(QLXDeviceNode &folder, QLXDevice *device, QLXAppType app);

    // Pauses of the open sequence (short in tests).
    struct Timing
    {
        int beforeDownloadMs = 50;
        int afterDownloadMs = 50;
        int retryParseMs = 100;
        // A download that has had no bytes for this long says so on its loading card.
        int quietNoticeMs = 5000;
    };
    static Timing &timing();

    // A rebuild of the shown roots is due after the current step.
    bool isShownRootsRebuildPending() const { return m_rebuildScheduled; }

    // QLXDeviceHost
    void deviceEnableChanged(QLXDevice *device) override;
    void realDataArrived(QLXDevice *device) override;
    void appRecordsChanged(QLXDevice *device, QLXAppType app) override;
    void jumpToRecord(QLXDevice *device, QLXAppType app, const QString &recordName) override;
    // QLXHttpDeliveries
    quint64 newCalibrationQuery() override;
    bool isNewestCalibrationQuery(quint64 ticket) const override;
    void calibrationRecordsRead(QLXDeviceState *device,
                                std::vector<std::shared_ptr<CalibrationRecord>> records) override;
    void recordListsRead(QLXDeviceState *device) override;

private:
    void followStores();
    void followLocalTrees();
    // Ends the watches of the stores with the hub.
    std::unique_ptr<QObject> m_context;
    // Bursts of tree rebuilds (many meters connecting at once) become one.
    void scheduleShownRootsRebuild();
    bool m_rebuildScheduled = false;
    // Opens asked for so far: one that a later open overtook while it
    // downloaded or parsed shows nothing.
    quint64 m_opens = 0;
    std::unique_ptr<QLXRecordLoader> m_loader; // parses the meters' records off the UI thread
};
