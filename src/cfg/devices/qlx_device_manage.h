#pragma once
// The managed meter list, kept in "devices.json": owns every meter, counts
// them, and holds the filtered copy the meter table shows.

#include "cfg/qlx_json_utils.h"
#include "cfg/qlx_store_guard.h"
#include "platform/observable.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <unordered_set>
#include <vector>

class QLXDevice;

// The filters of the device management page; "" switches a filter off.
class QLXSearchFields
{
public:
    Observable<QString> modelText;
    Observable<QString> nameText;
    Observable<QString> snText;
    Observable<QString> connectStatusText;
    Observable<QString> autoConnectText;

    bool isEmpty() const;
};

class QLXDeviceManage
{
public:
    QLXDeviceManage();
    ~QLXDeviceManage();

    static QString fileName() { return QStringLiteral("devices.json"); }

    Observable<int> connectedCount{0};
    Observable<int> totalCount{0};
    ObservableList<std::shared_ptr<QLXDevice>> list; // owns the meters
    ObservableList<std::shared_ptr<QLXDevice>> searchList;
    QLXSearchFields searchFields;
    bool isWriting = false;
    // Told after the list changed (onChanged) and after it loaded; the hub
    // rebuilds its trees from them.
    ObservableNotifier changed;
    ObservableNotifier loaded;

    // Until it ran, nothing writes the file.
    QCoro::Task<void> load();
    QCoro::Task<void> syncToLocal();
    // Writes a save still owed (the program is closing); false when that failed.
    bool saveBeforeExit();
    // The periodic save: tries a failed save again.
    void retryFailedSave();
    const QLXStoreGuard &store() const { return m_store; }
    QString getDeviceFileName() const;
    ojson toJson() const;

    void onChanged();
    void updateConnectedStatus();
    void searchDevice();
    void addDevice(std::shared_ptr<QLXDevice> device);
    void deleteDevice(QLXDevice *device);
    void deleteDeviceList(const std::vector<std::shared_ptr<QLXDevice>> &devices);
    bool contains(const QString &ip) const;

    int writeCount() const { return m_writeCount; }

private:
    bool writeNow(QLXSaveKind kind);
    void watchSns();
    void keepUnreadFile(const QString &path, const QString &why, bool wholeList = false);
    QLXStoreGuard m_store;
    bool m_rerun = false;
    int m_writeCount = 0;
    std::unique_ptr<QObject> m_watch; // ends the watches with this list
    std::unordered_set<const QLXDevice *> m_snWatched;
};
