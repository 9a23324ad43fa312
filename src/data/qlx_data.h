#pragma once
// The data hub: device tree, selection, search, workspace view type, the
// calibration records of the meter shown last, and the event buses.

#include "data/qlx_app_type.h"
#include "data/qlx_calibration_record.h"
#include "data/qlx_event_buses.h"
#include "data/qlx_view_nodes.h"
#include "platform/observable.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <memory>

class QLXDevice;

class QLXData
{
public:
    QLXData();
    ~QLXData();

    QCoro::Task<QLXData *> initConfig() { co_return this; }
    static QLXData *to();

    // What the data view shows: the selected device tree node or local file.
    Observable<std::shared_ptr<QLXDeviceNode>> selectedNode;
    Observable<QLXWorkSpaceViewType> workSpaceViewType{QLXWorkSpaceViewType::real};
    Observable<std::shared_ptr<LocalNode>> selectedLocalNode;
    Observable<QString> searchText;
    // Held with the meter they belong to, so a page never shows another's.
    ObservableList<std::shared_ptr<CalibrationRecord>> calibrationRecords;
    QPointer<QLXDevice> calibrationDevice;

    QLXJumpEventBus jumpEventBus;
    QLXTreeRefreshEventBus treeRefreshEventBus;
    QLXRealDataEventBus realDataEventBus;

    void updateSearch();
    void updateDeviceNodes();
    // After the meter list loaded: the first meter's root when nothing is selected.
    void selectFirstRootIfNone();
    void updateDeviceHistoryNodes(QLXDevice *device);
    void updateDeviceAppHistoryNodesWithNoSelected(QLXDevice *device, QLXAppType app);
};
