#include "pages/qlx_main_view_choice.h"

#include "cfg/local_files/qlx_local_manage.h"
#include "cfg/qlx_config.h"
#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "data/qlx_history_data.h"
#include "utils/qlx_functions.h"

namespace {
bool isReleased(const std::shared_ptr<QLXBaseData> &record)
{
    const auto *history = dynamic_cast<const QLXHistoryData *>(record.get());
    return history && history->isReleased();
}

std::optional<QLXRecordView> describe(const std::shared_ptr<QLXBaseData> &record)
{
    const auto &fn = QLXShellParts::instance().describeRecord;
    if (!record || !fn)
        return std::nullopt;
    return fn(*record);
}
} // namespace

QLXMainPageChoice chooseMainPage(int mainViewIndex, ObservableNotifier *mainViewIndexNotifier,
                                 const QLXData &hub)
{
    QLXMainPageChoice c;
    if (mainViewIndexNotifier)
        c.watched.push_back(mainViewIndexNotifier);
    if (mainViewIndex != 0) {
        c.kind = QLXMainPageKind::devicePage;
        return c;
    }
    c.watched.push_back(hub.workSpaceViewType.notifier());

    if (hub.workSpaceViewType.value() == QLXWorkSpaceViewType::local) {
        c.watched.push_back(hub.selectedLocalNode.notifier());
        const auto &node = hub.selectedLocalNode.value();
        if (!node || node->type != QLXLocalNodeType::file)
            return c;
        // The master's: a copy made before its record came has none. One
        // read again (its file changed) or whose file no longer reads waits
        // or says why, not with the data of the file it was.
        const auto &record = node->master()->data;
        auto *config = QLXConfig::to();
        QLXLocalManage *tree = config ? config->qlxLocalManage.get() : nullptr;
        if (!record || isReleased(record) || !node->master()->unreadable.isEmpty() ||
            (tree && tree->isParsing(node.get()))) {
            // The record, once parsed (again, after its data left memory),
            // refreshes the selection. One that could not be read is tried
            // again by an open, not by every rebuild.
            if (tree && tree->isParsing(node.get()))
                c.parsingNode = node;
            else if (!node->master()->unreadable.isEmpty())
                c.unreadableNode = node;
            else if (tree && tree->reparse(node.get()))
                c.parsingNode = node;
            return c;
        }
        c.recordView = describe(record);
        if (!c.recordView)
            return c; // not a record of the five apps
        c.kind = QLXMainPageKind::historyPage;
        c.record = record;
        c.localRecord = true;
        return c;
    }

    c.watched.push_back(hub.selectedNode.notifier());
    const auto &node = hub.selectedNode.value();
    if (!node)
        return c;
    QLXDevice *device = node->device;
    switch (node->viewType) {
    case QLXRealViewType::none:
        return c;
    case QLXRealViewType::real:
    case QLXRealViewType::cal:
        if (!device)
            return c;
        c.kind = node->viewType == QLXRealViewType::real ? QLXMainPageKind::realPage
                                                         : QLXMainPageKind::calibrationPage;
        c.device = device;
        return c;
    case QLXRealViewType::history:
        break;
    }

    // A record node: its folder names the app; the meter's current record is shown.
    const auto folderApp =
        node->hasParent ? QLXFunctions::getAppByViewName(node->parentText()) : std::nullopt;
    if (!folderApp || !device)
        return c;
    c.watched.push_back(device->historyData.notifier());
    c.watched.push_back(device->name.notifier());
    const auto &record = device->historyData.value();
    if (isReleased(record)) {
        c.reopenNode = node;
        return c;
    }
    c.recordView = describe(record);
    // A record of another app than the folder never borrows that app's chart list.
    if (!c.recordView || c.recordView->appType != *folderApp) {
        c.recordView.reset();
        return c;
    }
    c.kind = QLXMainPageKind::historyPage;
    c.device = device;
    c.deviceNode = node;
    c.record = record;
    return c;
}
