#pragma once
// Which page the main view's content area shows, decided from the settings'
// view index and the data hub's selection alone, together with the
// observables that decision read (a change of any of them asks for a new one).

#include "cfg/devices/qlx_device_node.h"
#include "pages/qlx_shell_parts.h"

#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

class QLXData;
class QLXDevice;
class ObservableNotifier;

enum class QLXMainPageKind { devicePage, realPage, calibrationPage, historyPage, blank };

struct QLXMainPageChoice
{
    QLXMainPageKind kind = QLXMainPageKind::blank;
    QPointer<QLXDevice> device;                // live, calibration and a meter's record
    std::shared_ptr<QLXDeviceNode> deviceNode; // the selected record node of a meter's record
    std::shared_ptr<QLXBaseData> record;       // the record of a history page
    std::optional<QLXRecordView> recordView;   // what describeRecord told of it
    bool localRecord = false;                  // a local record file (else a meter's record)
    std::shared_ptr<LocalNode> parsingNode;    // a local record file whose record is still parsed
    std::shared_ptr<LocalNode> unreadableNode; // a local record file that could not be read
    std::shared_ptr<QLXDeviceNode> reopenNode; // a meter's record whose data left memory: to open again
    std::vector<ObservableNotifier *> watched;
};

QLXMainPageChoice chooseMainPage(int mainViewIndex, ObservableNotifier *mainViewIndexNotifier,
                                 const QLXData &hub);
