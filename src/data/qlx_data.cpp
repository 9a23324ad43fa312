/*
 * Holds one tree per configured meter in deviceNodes and derives from it searchDeviceNodes, the
 * list the search text and the enable flags leave over. A change of the meter list rebuilds the
 * trees; a newly read record list refills the branch or app folder in place, and
 * _updateSearchDevice then derives the shown roots again. Full trees must therefore be up to date
 * before the shown ones are derived. Nodes are replaced by these rebuilds, so a selection is
 * carried over by name and not by pointer. Opening a local file and opening a meter's node each
 * clear the other's selection.
 */
#include "data/qlx_data.h"

#include "cfg/qlx_config.h"
#include "data/qlx_device.h"
#include "data/qlx_record_loader.h"
#include "platform/registry.h"
#include "utils/qlx_functions.h"

#include <QTimer>

QLXData::QLXData() : m_context(std::make_unique<QObject>())
{
    QLXDeviceHost::install(this);
    QLXHttpDeliveries::install(this);
    followLocalTrees();
    followStores();
}

QLXData::~QLXData()
{
    QLXDeviceHost::uninstall(this);
    QLXHttpDeliveries::uninstall(this);
    // The hooks capture this hub, so empty ones take their place; a call through the old ones
    // after this point would reach a destroyed object.
    QLXLocalManage::viewHooks() = QLXLocalViewHooks();
}

void QLXData::followStores()
{
    auto *config = QLXConfig::to();
    if (!config)
        return;
    if (auto *devices = config->qlxDeviceManage.get()) {
        // The two signals are kept apart: a change rebuilds the trees, while the end of loading
        // merely offers a first selection.
        QObject::connect(&devices->changed, &ObservableNotifier::changed, m_context.get(),
                         [this] { updateDeviceNodes(); });
        QObject::connect(&devices->loaded, &ObservableNotifier::changed, m_context.get(),
                         [this] { selectFirstRootIfNone(); });
    }
}

void QLXData::followLocalTrees()
{
    auto &hooks = QLXLocalManage::viewHooks();
    hooks.searchText = [this] { return searchText.value(); };
    hooks.recordShown = [this](LocalNode *master) {
        const LocalNodePtr selected = selectedLocalNode.value();
        // The selected node may be a different object from the master that was parsed, so both are
        // compared through master() and the data is handed over before the page is told.
        if (selected && selected->master() == master) {
            selected->data = master->data;
            selectedLocalNode.refresh();
        }
    };
    hooks.recordDropped = [this](LocalNode *master) {
        const LocalNodePtr selected = selectedLocalNode.value();
        if (selected && selected->master() == master) {
            // It stays chosen: its row is highlighted and the page says why.
            QLXFunctions::showToast(master->unreadable);
            selectedLocalNode.refresh();
        }
    };
}

void QLXData::deviceEnableChanged(QLXDevice *)
{
    // The enable flag decides whether a root is shown, so the shown list is derived again and the
    // selection is looked up in it.
    updateSearch();
}

void QLXData::realDataArrived(QLXDevice *)
{
    realDataEventBus.fire(0);
}

void QLXData::appRecordsChanged(QLXDevice *device, QLXAppType app)
{
    updateDeviceAppHistoryNodesWithNoSelected(device, app);
}

void QLXData::jumpToRecord(QLXDevice *device, QLXAppType app, const QString &recordName)
{
    // A filtered tree could hide the record; the search is dropped first.
    searchText.set(QString());
    // Folders are found by their display text, which works because buildRecordsBranch names them
    // with the same viewName call.
    const QString folderText = qlxapp::viewName(app);
    for (const auto &root : deviceNodes.items()) {
        if (!root || root->device != device)
            continue;
        for (const auto &branch : root->children) {
            if (branch->viewType != QLXRealViewType::history)
                continue;
            for (const auto &folder : branch->children) {
                if (folder->text != folderText)
                    continue;
                for (const auto &node : folder->children) {
                    if (node->qlxLocalNodeType == QLXLocalNodeType::file && node->text == recordName) {
                        // The first match ends the search, and the bus gets a plain pointer that
                        // the tree still owns. Without a match nothing is fired, though the search
                        // text has been cleared by then.
                        jumpEventBus.fire(node.get());
                        return;
                    }
                }
            }
        }
    }
}

quint64 QLXData::newCalibrationQuery()
{
    // Tickets start at 1. After a second query the counter is 2, so the reply holding ticket 1
    // fails isNewestCalibrationQuery.
    return ++calibrationQueries;
}

bool QLXData::isNewestCalibrationQuery(quint64 ticket) const
{
    return calibrationQueries == ticket;
}

void QLXData::calibrationRecordsRead(QLXDeviceState *device,
                                     std::vector<std::shared_ptr<CalibrationRecord>> records)
{
    // The owner is set before the records, so whoever reacts to the new list already finds the
    // meter it belongs to. A device of another type gives null here.
    calibrationDevice = qobject_cast<QLXDevice *>(device);
    calibrationRecords.assign(std::move(records));
}

void QLXData::recordListsRead(QLXDeviceState *device)
{
    if (auto *meter = qobject_cast<QLXDevice *>(device))
        updateDeviceHistoryNodes(meter);
}

QLXData *QLXData::to()
{
    return Registry::find<QLXData>();
}

QLXData::Timing &QLXData::timing()
{
    static Timing t;
    return t;
}

void QLXData::fillAppFolder(QLXDeviceNode &folder, QLXDevice *device, QLXAppType app)
{
    // Clearing first makes this a replacement and not an addition. The record nodes are new
    // objects each time, so a node pointer taken earlier is no longer part of the tree.
    folder.children.clear();
    for (const auto &sd : device->getAppSdData(app).items()) {
        auto record = std::make_shared<QLXDeviceNode>(QLXRealViewType::history, device, sd->name,
                                                      QLXLocalNodeType::file);
        record->sdData = sd;
        folder.appendChild(std::move(record));
    }
}

namespace {
QLXDeviceNodePtr buildRecordsBranch(QLXDevice *device)
{
    auto branch =
        std::make_shared<QLXDeviceNode>(QLXRealViewType::history, device, QStringLiteral("历史回放"));
    // An app without records still gets its folder. appFolderOf can then find it when the first
    // record turns up, and the folder order is the same for each meter.
    for (QLXAppType app : kAllAppTypes) {
        auto folder =
            std::make_shared<QLXDeviceNode>(QLXRealViewType::history, device, qlxapp::viewName(app),
                                            QLXLocalNodeType::folder, QLXFunctions::getAppImage(app));
        QLXData::fillAppFolder(*folder, device, app);
        branch->appendChild(std::move(folder));
    }
    return branch;
}

QLXDeviceNode *recordsBranchOf(const QLXDeviceNode &root)
{
    // The result points into the root's children, so the caller has to keep the root alive while
    // using it.
    for (const auto &c : root.children)
        if (c->viewType == QLXRealViewType::history)
            return c.get();
    return nullptr;
}

QLXDeviceNode *appFolderOf(const QLXDeviceNode &branch, QLXAppType app)
{
    // A text that belongs to no app gives an empty optional, which compares unequal to any app.
    for (const auto &c : branch.children)
        if (QLXFunctions::getAppByViewName(c->text) == app)
            return c.get();
    return nullptr;
}
} // namespace

QLXDeviceNodePtr QLXData::buildDeviceTree(QLXDevice *device)
{
    // The root's text is fixed when the tree is built, from the name and the sn as they are at
    // that moment.
    auto root = std::make_shared<QLXDeviceNode>(QLXRealViewType::none, device,
                                                device->name.value() + QLatin1Char(' ') + device->sn);
    root->appendChild(
        std::make_shared<QLXDeviceNode>(QLXRealViewType::real, device, QStringLiteral("实时数据")));
    root->appendChild(buildRecordsBranch(device));
    root->appendChild(
        std::make_shared<QLXDeviceNode>(QLXRealViewType::cal, device, QStringLiteral("校准记录")));
    return root;
}

QLXDeviceNodePtr QLXData::rootOf(const QLXDevice *device) const
{
    for (const auto &r : deviceNodes.items())
        if (r->device == device)
            return r;
    return nullptr;
}

void QLXData::updateDeviceNodes()
{
    // The trees are built aside and assigned in one step, so listeners don't see a half-filled
    // list. Without a configuration the list becomes empty.
    std::vector<QLXDeviceNodePtr> roots;
    if (auto *config = QLXConfig::to(); config && config->qlxDeviceManage)
        for (const auto &d : config->qlxDeviceManage->list.items())
            roots.push_back(buildDeviceTree(d.get()));
    deviceNodes.assign(std::move(roots));
    _updateSearchDevice();
}

std::vector<QLXDeviceNodePtr> QLXData::getHistoryFilterNode(const QLXDeviceNode &branch, const QString &text)
{
    std::vector<QLXDeviceNodePtr> out;
    // Looks at direct children only, so callers pass an app folder. The match is case-sensitive
    // and finds the text anywhere in the name.
    for (const auto &c : branch.children)
        if (c->qlxLocalNodeType == QLXLocalNodeType::file && c->text.contains(text))
            out.push_back(c);
    return out;
}

void QLXData::_updateSearchDevice()
{
    // Cleared first, so a rebuild asked for directly also settles a scheduled one: the waiting
    // timer finds the flag down and does nothing.
    m_rebuildScheduled = false;
    const QString text = searchText.value();
    std::vector<QLXDeviceNodePtr> shown;
    for (const auto &root : deviceNodes.items()) {
        if (!root->device || !root->device->enable.value())
            continue;
        if (text.isEmpty()) {
            shown.push_back(root);
            continue;
        }
        // The joined text alone is not enough. With name Yard and sn 7001 the root reads "Yard
        // 7001"; a search for "d 7" is found in it but in neither part, so it does not count as a
        // match on the meter.
        if (root->text.contains(text) &&
            (root->device->sn.contains(text) || root->device->name.value().contains(text))) {
            shown.push_back(root);
            continue;
        }
        // A search by record name: show the meter with only the matching
        // records, each still under its app folder so it can be opened. The
        // records are the tree's own nodes and keep their own parents: this
        // copy is dropped at the next search, the tree's nodes are not.
        QLXDeviceNode *branch = recordsBranchOf(*root);
        if (!branch)
            continue;
        auto copy = root->copy();
        QLXDeviceNode *copiedBranch = recordsBranchOf(*copy);
        bool any = false;
        std::vector<QLXDeviceNodePtr> keptFolders;
        // Folders of the copy and of the tree are paired by position, which relies on copy()
        // keeping their order. The double bound keeps the index inside both lists.
        for (size_t i = 0; i < copiedBranch->children.size() && i < branch->children.size(); ++i) {
            auto matches = getHistoryFilterNode(*branch->children[i], text);
            if (matches.empty())
                continue;
            any = true;
            const auto &folder = copiedBranch->children[i];
            folder->children = std::move(matches);
            // Kept folders are collected aside; removing the others from the copy during the loop
            // would shift the positions the pairing depends on.
            keptFolders.push_back(folder);
        }
        if (!any)
            continue;
        copiedBranch->children = std::move(keptFolders);
        shown.push_back(copy);
    }
    searchDeviceNodes.assign(std::move(shown));
    // The value itself means nothing. Flipping it makes a change that listeners can react to.
    treeChanged.set(!treeChanged.value());
}

void QLXData::scheduleShownRootsRebuild()
{
    if (m_rebuildScheduled)
        return;
    m_rebuildScheduled = true;
    // A zero timer fires once control is back in the event loop, so several requests in one step
    // share one rebuild. The hub is looked up then and not captured, since it may be gone by that
    // time.
    QTimer::singleShot(0, [] {
        if (auto *hub = QLXData::to(); hub && hub->m_rebuildScheduled)
            hub->_updateSearchDevice();
    });
}

QLXDeviceNodePtr QLXData::getDeviceNode(const QLXDeviceNode &node, const std::vector<QLXDeviceNodePtr> &list)
{
    // Matched on what the nodes keep by value: the node's old parent may be gone.
    for (const auto &candidate : list) {
        const bool sameMeter = candidate->device == node.device && candidate->text == node.text;
        // The parent's text tells apart records of the same name: "A1" in one app's folder is not
        // taken for "A1" in another's.
        if (sameMeter && candidate->hasParent == node.hasParent &&
            (!node.hasParent || candidate->parentText() == node.parentText()))
            return candidate;
        if (auto found = getDeviceNode(node, candidate->children))
            return found;
    }
    return nullptr;
}

void QLXData::updateSearch()
{
    _updateSearchDevice();
    if (auto *config = QLXConfig::to(); config && config->qlxLocalManage)
        config->qlxLocalManage->updateSearchNode();
    // Rebuilt lists may hold copies, so the selection moves to the matching shown node. It becomes
    // null when the filter hides that node.
    if (const auto selected = selectedNode.value())
        selectedNode.set(getDeviceNode(*selected, searchDeviceNodes.items()));
}

bool QLXData::hitTestLocalFileSelectedData()
{
    ++m_opens; // a meter's record still on its way is no longer wanted on screen
    // A record that could not be read is tried again at every open, and
    // one whose file changed on disk is read again.
    auto *config = QLXConfig::to();
    const LocalNodePtr node = selectedLocalNode.value();
    if (node && config && config->qlxLocalManage) {
        if (!node->master()->unreadable.isEmpty())
            config->qlxLocalManage->reparse(node.get());
        else if (config->qlxLocalManage->rereadIfChanged(node.get()))
            selectedLocalNode.refresh(); // the page waits for the new data
    }
    workSpaceViewType.set(QLXWorkSpaceViewType::local);
    selectedNode.set(nullptr);
    if (config && config->usrConfig)
        config->usrConfig->mainViewIndex.set(0);
    return true;
}

void QLXData::updateDeviceHistoryNodes(QLXDevice *device)
{
    const auto root = rootOf(device);
    QLXDeviceNode *branch = root ? recordsBranchOf(*root) : nullptr;
    if (!branch) {
        scheduleShownRootsRebuild();
        return;
    }
    const auto selected = selectedNode.value();
    // The name is noted before the branch is emptied, because the record is found again by name
    // among the new nodes. A selected folder or root is not remembered.
    const QString remembered =
        selected && selected->qlxLocalNodeType == QLXLocalNodeType::file ? selected->text : QString();
    branch->children.clear();
    QLXDeviceNodePtr match;
    for (QLXAppType app : kAllAppTypes) {
        auto folder =
            std::make_shared<QLXDeviceNode>(QLXRealViewType::history, device, qlxapp::viewName(app),
                                            QLXLocalNodeType::folder, QLXFunctions::getAppImage(app));
        fillAppFolder(*folder, device, app);
        if (!remembered.isEmpty())
            for (const auto &r : folder->children)
                if (r->text == remembered)
                    match = r;
        branch->appendChild(std::move(folder));
    }
    // The pointer stays valid during the event because the new folder owns the node. It is null
    // when nothing was remembered or the record is gone.
    treeRefreshEventBus.fire(match.get());
    scheduleShownRootsRebuild();
}

void QLXData::updateDeviceAppHistoryNodesWithNoSelected(QLXDevice *device, QLXAppType app)
{
    const auto root = rootOf(device);
    QLXDeviceNode *branch = root ? recordsBranchOf(*root) : nullptr;
    QLXDeviceNode *folder = branch ? appFolderOf(*branch, app) : nullptr;
    if (folder) {
        fillAppFolder(*folder, device, app);
        treeRefreshEventBus.fire(nullptr);
    }
    scheduleShownRootsRebuild();
}

QCoro::Task<void> QLXData::updateDeviceAppHistoryNodes(QLXDevice *device, QLXAppType app, QString selectName)
{
    const auto root = rootOf(device);
    QLXDeviceNode *branch = root ? recordsBranchOf(*root) : nullptr;
    QLXDeviceNode *folder = branch ? appFolderOf(*branch, app) : nullptr;
    if (!folder) {
        // With no folder to fill, the shown roots are still derived again, but nothing is selected
        // or opened.
        _updateSearchDevice();
        co_return;
    }
    fillAppFolder(*folder, device, app);
    QLXDeviceNodePtr match;
    if (!selectName.isEmpty())
        for (const auto &r : folder->children)
            if (r->text == selectName)
                match = r;
    // An empty or unknown selectName clears the selection. The selection, the refresh event and
    // the shown roots are all settled before the open below, which may wait on a download.
    selectedNode.set(match);
    treeRefreshEventBus.fire(match.get());
    _updateSearchDevice();
    if (match)
        co_await hitTestRealViewSelectedData(match);
}

bool QLXData::isAddrExist(const QString &ip) const
{
    if (auto *config = QLXConfig::to(); config && config->qlxDeviceManage)
        for (const auto &d : config->qlxDeviceManage->list.items())
            if (d->connectMethod == QLXDeviceConnectMethod::newWork && d->ip.value() == ip)
                return true;
    return false;
}

void QLXData::selectFirstRootIfNone()
{
    if (!selectedNode.value() && !deviceNodes.isEmpty())
        selectedNode.set(deviceNodes.at(0));
}
