/*
 * Holds the meters in memory and mirrors them to a JSON file through m_store. load adds the stored
 * meters one at a time; each change of the list then hooks up the meters not yet watched, and a
 * changed SN refreshes the search result and counts, notifies listeners and starts a save.
 * syncToLocal marks a save as owed and writeNow carries it out, while the exit and retry calls
 * write only what is still owed. addDevice and the delete methods change the list and the meter's
 * timer, but do not themselves call onChanged or save.
 */
#include "cfg/devices/qlx_device_manage.h"

#include "cfg/qlx_stored_json.h"
#include "data/qlx_device.h"
#include "platform/app_paths.h"
#include "platform/file_io.h"
#include "utils/qlx_functions.h"
#include "utils/qlx_logger.h"

#include <QDir>
#include <QFile>

bool QLXSearchFields::isEmpty() const
{
    return modelText.value().isEmpty() && nameText.value().isEmpty() && snText.value().isEmpty() &&
           connectStatusText.value().isEmpty() && autoConnectText.value().isEmpty();
}

QLXDeviceManage::QLXDeviceManage() : m_store(fileName()), m_watch(std::make_unique<QObject>())
{
    ever(list, m_watch.get(), [this] { watchSns(); });
}

void QLXDeviceManage::watchSns()
{
    // A meter's own SN reaches the tree, the meter table and the stored list at once.
    std::unordered_set<const QLXDevice *> now;
    for (const auto &d : list.items()) {
        now.insert(d.get());
        // A second connection to the same meter would run the refresh and the save twice for one
        // SN change.
        if (m_snWatched.count(d.get()))
            continue;
        // m_watch is the context object: once it is destroyed with the manager, Qt drops the
        // connection and the captured this is no longer used.
        QObject::connect(d.get(), &QLXDevice::snChanged, m_watch.get(), [this] {
            onChanged();
            syncToLocal(); // started, not awaited
        });
        QObject::connect(d.get(), &QLXDevice::connectionChanged, m_watch.get(),
                         [this] { updateConnectedStatus(); });
    }
    // Removed meters leave the set here, so a new meter that gets a freed address is connected and
    // not taken for one already watched.
    m_snWatched = std::move(now);
}

QLXDeviceManage::~QLXDeviceManage()
{
    // Meters are shared and may outlive the manager; their timers must not run on without it.
    for (const auto &d : list.items())
        d->stopTimer();
}

QString QLXDeviceManage::getDeviceFileName() const
{
    return QDir(AppPaths::appDataDir()).filePath(fileName());
}

QCoro::Task<void> QLXDeviceManage::load()
{
    m_store.setLoaded(); // every way out below leaves the list writable
    const QString path = getDeviceFileName();
    if (FileIo::isMissing(path))
        co_return;
    m_store.noteRead(path);
    QString err;
    const auto bytes = FileIo::readFile(path, &err);
    // A failed read gives a null root, which fails the object check below and takes the same path
    // as a malformed file; err then holds the reason.
    const ojson root = bytes ? qlxjson::parseStored(*bytes) : ojson();
    if (!root.is_object() || !root.contains("list") || !root["list"].is_array()) {
        keepUnreadFile(path, err.isEmpty() ? QStringLiteral("not a meter list") : err, true);
        co_return;
    }
    int skipped = 0;
    int entries = 0;
    for (const ojson &entry : root["list"]) {
        // A null entry counts neither as an entry nor as skipped, so it causes no copy of the
        // file.
        if (entry.is_null())
            continue;
        ++entries;
        // A throw from loadJson, such as a wrong type, costs that one meter and the loop goes on.
        skipped += !tryCatch([&] { addDevice(std::shared_ptr<QLXDevice>(QLXDevice::loadJson(entry))); });
    }
    // With 5 entries and 2 skipped the user is told of a partial loss. With one null and one bad
    // entry, skipped and entries are both 1, so the whole list is reported.
    if (skipped)
        keepUnreadFile(path, QStringLiteral("%1 meter entries skipped").arg(skipped), skipped == entries);
    onChanged();
    loaded.notify();
}

void QLXDeviceManage::keepUnreadFile(const QString &path, const QString &why, bool wholeList)
{
    // The next save writes only the meters in memory: what could not be read
    // is kept beside it, and the user is told (also when no copy could be made).
    qlxlog::warning(QStringLiteral("devices.json: %1").arg(why));
    m_store.keepBadCopy(path, wholeList ? QStringLiteral("设备列表（全部设备）")
                                        : QStringLiteral("设备列表（部分设备）"));
}

// The array sits under "list" in an object because load refuses any other shape. List order is
// kept, so meters come back in the same order.
ojson QLXDeviceManage::toJson() const
{
    ojson arr = ojson::array();
    for (const auto &d : list.items())
        arr.push_back(d->toJson());
    ojson o = ojson::object();
    o["list"] = std::move(arr);
    return o;
}

// QCoro starts a task at once and this one never suspends, so unless a save is already running,
// the write has been tried by the time the call returns.
QCoro::Task<void> QLXDeviceManage::syncToLocal()
{
    m_store.markOwed();
    if (isWriting) {
        // Not dropped: the running save writes once more with the newest list.
        m_rerun = true;
        co_return;
    }
    writeNow(QLXSaveKind::requested);
}

bool QLXDeviceManage::writeNow(QLXSaveKind kind)
{
    bool ok = false;
    do {
        // Cleared before the list is turned into text: a request that arrives during the write
        // sets it again and gets a further pass. Three requests during one write still cost one
        // extra pass. The result is that of the last pass.
        m_rerun = false;
        isWriting = true;
        const QByteArray text = QByteArray::fromStdString(toJson().dump());
        ok = m_store.write({{getDeviceFileName(), text}}, kind);
        if (ok)
            ++m_writeCount;
        isWriting = false;
    } while (m_rerun);
    return ok;
}

bool QLXDeviceManage::saveBeforeExit()
{
    // Before loading, the list in memory says nothing about the file, and writing it could replace
    // stored meters with an empty list. True here means there was nothing to write.
    if (!m_store.isLoaded() || !m_store.needsWrite())
        return true;
    return writeNow(QLXSaveKind::exit);
}

void QLXDeviceManage::retryFailedSave()
{
    // A running writeNow must not be entered again; it resets m_rerun and isWriting as it goes.
    if (m_store.needsWrite() && !isWriting)
        writeNow(QLXSaveKind::periodic);
}

void QLXDeviceManage::onChanged()
{
    // The search result and counts are brought up to date first, so listeners of changed read
    // fresh values.
    searchDevice();
    updateConnectedStatus();
    changed.notify();
}

void QLXDeviceManage::updateConnectedStatus()
{
    // Both counts cover the whole list, not the search result.
    totalCount.set(list.size());
    int connected = 0;
    for (const auto &d : list.items())
        connected += d->connectStatus.value() == QLXDeviceConnectStatus::connected;
    connectedCount.set(connected);
}

// Filled fields must all match. Model and status are compared whole with their shown names; name
// and SN match any part, case included: "Lab" finds "Lab 1", "lab" does not.
void QLXDeviceManage::searchDevice()
{
    std::vector<std::shared_ptr<QLXDevice>> out;
    if (searchFields.isEmpty()) {
        out = list.items();
    } else {
        const QString model = searchFields.modelText.value();
        const QString name = searchFields.nameText.value();
        const QString sn = searchFields.snText.value();
        const QString status = searchFields.connectStatusText.value();
        const QString autoText = searchFields.autoConnectText.value();
        // Any text other than the shown name of "no" asks for enabled meters; an empty text never
        // gets to use this value.
        const bool wantOn = autoText != qlxdevice::viewName(QLXDeviceAutoConnect::no);
        for (const auto &d : list.items()) {
            if (!model.isEmpty() && model != qlxdevice::viewName(d->model))
                continue;
            if (!name.isEmpty() && !d->name.value().contains(name))
                continue;
            if (!sn.isEmpty() && !d->sn.contains(sn))
                continue;
            if (!status.isEmpty() && status != qlxdevice::viewName(d->connectStatus.value()))
                continue;
            if (!autoText.isEmpty() && d->enable.value() != wantOn)
                continue;
            out.push_back(d);
        }
    }
    searchList.assign(std::move(out));
}

void QLXDeviceManage::addDevice(std::shared_ptr<QLXDevice> device)
{
    const bool enabled = device->enable.value();
    // Pointer and flag are taken before the move empties device, which must not be null. The timer
    // starts once the list holds the meter.
    QLXDevice *raw = device.get();
    list.append(std::move(device));
    if (enabled)
        raw->startTimer();
}

void QLXDeviceManage::deleteDevice(QLXDevice *device)
{
    if (!device)
        return;
    // Both calls come before the removal, since the list may hold the last reference and removeIf
    // would then free the meter.
    device->stopTimer();
    device->disconnect();
    list.removeIf([device](const std::shared_ptr<QLXDevice> &d) { return d.get() == device; });
}

void QLXDeviceManage::deleteDeviceList(const std::vector<std::shared_ptr<QLXDevice>> &devices)
{
    // Pass a vector separate from the list, which changes inside this loop. Entries must not be
    // null. Meters are matched by address, and one not in the list is still stopped.
    for (const auto &d : devices) {
        d->stopTimer();
        d->disconnect();
        // A copy is edited and assigned back, once per meter.
        auto items = list.items();
        for (auto it = items.begin(); it != items.end(); ++it) {
            if (it->get() == d.get()) {
                items.erase(it);
                break;
            }
        }
        list.assign(std::move(items));
    }
}

// Compares exact text, so an empty ip finds a meter that has none set.
bool QLXDeviceManage::contains(const QString &ip) const
{
    for (const auto &d : list.items())
        if (d->ip.value() == ip)
            return true;
    return false;
}
