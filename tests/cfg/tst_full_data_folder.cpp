// A data folder that cannot take a file: on a full disk every save of the
// program's own files fails without touching the stored file, the user is
// told which file, and the save is written once there is space again. A file
// that loaded only in part is never replaced while its ".bad" copy cannot be
// made (a full disk, a folder of that name in the way), and a stored file that
// is a link to nothing is kept as it is.
#include "cfg/qlx_config.h"
#include "data/cfg/qlx_slm_cfg.h"
#include "data/cfg/qlx_slm_history_cfg.h"
#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "platform/app_paths.h"
#include "platform/registry.h"
#include "platform/ui_hooks.h"
#include "support/small_fs.h"
#include "support/test_env.h"
#include "utils/qlx_functions.h"
#include "utils/qlx_logger.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

namespace {
// The user's action that leads to the failing save; each one ends in a different stored file.
enum class Save { languageChange, autoConnectToggle, close, localFilesTree };
enum class Store { settings, meterList, layouts, localFiles };
// What writes the change once there is room: another save call, the timer alone, or the save
// before exit.
enum class Retry { nextSave, periodicSave, exitSave };

// start() takes a snapshot of each of these and storedFilesUnchanged() compares them. A stored
// file missing from this list could be damaged by a failed save without these tests noticing.
const QStringList kStoredFiles = {QStringLiteral("usrConfig.cfg"), QStringLiteral("devices.json"),
                                  QStringLiteral("realCfg.json"), QStringLiteral("local_manage.json"),
                                  QStringLiteral("nodes.json")};

// The program's files in a small data folder, loaded, each as the program
// itself writes it; the local files tree holds the group "Site A".
struct FullDiskFixture
{
    // Declared before env so that it is destroyed after it.
    SmallFileSystem fs{256 * 1024};
    TestEnv env;
    QString store;
    QLXConfig *config = nullptr;
    // File name to the bytes expected on disk. start() fills it, and rewriteInAnotherOrder()
    // replaces an entry when it changes the file on purpose.
    std::map<QString, QByteArray> stored;
    QStringList toasts;

    // Returns false when the small file system could not be mounted, and the tests then skip. The
    // disk must still have room here, since the stores are written once before the snapshot;
    // callers fill it afterwards.
    bool start()
    {
        if (!fs.isMounted())
            return false;
        env.startTranslations();
        // Has to come before startConfig() below, so that the config reads and writes its files on
        // the small disk and not in the environment's own data folder.
        AppPaths::setAppDataDir(fs.path());
        store = QDir(env.docsDir()).filePath(QStringLiteral("store"));
        QDir().mkpath(QDir(store).filePath(QStringLiteral("Site A")));
        writeTestFile(fs.filePath(QStringLiteral("usrConfig.cfg")),
                      R"({"logLevel":0,"language":0,"theme":0})");
        writeTestFile(fs.filePath(QStringLiteral("devices.json")),
                      R"({"list":[{"sn":"A1","ip":"127.0.0.1","name":"roof","enable":true}]})");
        // The nested braces build {"list":[{"name":"Site A","rootLocalPath":...}]}: the outer pair
        // is the object, then comes an array with one group in it.
        writeTestFile(
            fs.filePath(QStringLiteral("local_manage.json")),
            QByteArray::fromStdString(
                ojson{{"list", {{{"name", "Site A"}, {"rootLocalPath", qlxjson::toStd(store)}}}}}.dump()));
        Registry::put(std::make_unique<QLXData>());
        config = env.startConfig();
        config->qlxLocalManage->load();
        // The hand-written files lack keys the program adds, and realCfg.json does not come from
        // this fixture's own text at all. Saving once brings them to the program's layout, so a
        // later save of the same content has no difference to write.
        config->qlxRealGlobalSetup->writeNow();
        config->qlxDeviceManage->syncToLocal();
        config->qlxLocalManage->syncToLocal();
        for (const QString &name : kStoredFiles)
            stored[name] = readTestFile(fs.filePath(name));
        // Set last, so messages from the start-up itself are not collected and a test begins with
        // an empty list. The hook captures this, so the fixture must not be moved or copied after
        // start().
        UiHooks::instance().toast = [this](const QString &text, int) { toasts << text; };
        return true;
    }
    // The file as another writer lays it out: the same, keys in reverse order
    // and indented.
    bool rewriteInAnotherOrder(const QString &name)
    {
        // A std::function, because the lambda calls itself for nested values. Arrays keep their
        // order, since there the order is content; only the keys of objects are turned round.
        const std::function<ojson(const ojson &)> reversed = [&](const ojson &j) {
            if (j.is_array()) {
                ojson out = ojson::array();
                for (const ojson &e : j)
                    out.push_back(reversed(e));
                return out;
            }
            if (!j.is_object())
                return j;
            std::vector<std::pair<std::string, ojson>> entries;
            for (auto it = j.begin(); it != j.end(); ++it)
                entries.emplace_back(it.key(), reversed(*it));
            // Relies on ojson keeping keys in the order they are inserted.
            // {"logLevel":0,"language":0,"theme":0} becomes theme, language, logLevel.
            ojson out = ojson::object();
            for (auto it = entries.rbegin(); it != entries.rend(); ++it)
                out[it->first] = it->second;
            return out;
        };
        const QByteArray bytes = stored.at(name);
        const QByteArray other =
            QByteArray::fromStdString(reversed(ojson::parse(bytes.constBegin(), bytes.constEnd())).dump(2));
        // The new bytes become the expected ones, so storedFilesUnchanged() then also notices a
        // rewrite back to the program's own layout.
        stored[name] = other;
        // False when the layout came out the same, in which case the file is not written: a test
        // that needs a different order must not go on with an identical one.
        return other != bytes && writeTestFile(fs.filePath(name), other);
    }
    // Compares bytes, not parsed content, so a file written again with the same values in another
    // layout counts as changed.
    bool storedFilesUnchanged() const
    {
        for (const QString &name : kStoredFiles)
            if (readTestFile(fs.filePath(name)) != stored.at(name))
                return false;
        return true;
    }
};
} // namespace
// The macro specialises a Qt template and so must stand outside the unnamed namespace. It lets the
// enums travel through addColumn and QFETCH.
Q_DECLARE_METATYPE(Save)
Q_DECLARE_METATYPE(Store)
Q_DECLARE_METATYPE(Retry)

class TstFullDataFolder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs each function with the one named the same plus "_data" and runs it once per
    // row.
    void failedSaveKeepsTheStoredFileAndTellsTheUser_data();
    void failedSaveKeepsTheStoredFileAndTellsTheUser();
    void failedSaveIsWrittenOnceSpaceIsBack_data();
    void failedSaveIsWrittenOnceSpaceIsBack();
    void missingBadCopyKeepsTheOriginalUntilItIsMade_data();
    void missingBadCopyKeepsTheOriginalUntilItIsMade();
    void unchangedStoresRaiseNoAlarm();
    void changeTakenBackRaisesNoAlarmWhateverTheKeyOrder_data();
    void changeTakenBackRaisesNoAlarmWhateverTheKeyOrder();
    void storeFileLinkedToNothingIsKeptAndNeverFollowed_data();
    void storeFileLinkedToNothingIsKeptAndNeverFollowed();
};

// The messages are complete texts, so each row checks the file name and the reason as well as the
// language.
void TstFullDataFolder::failedSaveKeepsTheStoredFileAndTellsTheUser_data()
{
    QTest::addColumn<Save>("save");
    QTest::addColumn<QString>("message");
    // The language change itself switches the message to English.
    QTest::newRow("language change") << Save::languageChange
                                     << "Could not save file usrConfig.cfg: not enough space on the disk";
    QTest::newRow("auto-connect toggle")
        << Save::autoConnectToggle << QStringLiteral("无法保存文件 devices.json: 磁盘空间不足");
    QTest::newRow("close") << Save::close << QStringLiteral("无法保存文件 realCfg.json: 磁盘空间不足");
    QTest::newRow("local files tree")
        << Save::localFilesTree << QStringLiteral("无法保存文件 local_manage.json: 磁盘空间不足");
}

void TstFullDataFolder::failedSaveKeepsTheStoredFileAndTellsTheUser()
{
    QFETCH(Save, save);
    QFETCH(QString, message);
    // Set before the config starts. With 60000 ms between periodic saves, none is due during the
    // test, so the one message expected comes from the action itself.
    QLXUsrConfig::timing() = {20, 60000, 60};
    FullDiskFixture f;
    if (!f.start())
        QSKIP("mounting a small file system is not permitted here");
    QLXConfig *config = f.config;
    // A missing file reads as empty both times and would pass as unchanged, so each snapshot must
    // hold something first.
    for (const QString &name : kStoredFiles)
        QVERIFY2(!f.stored[name].isEmpty(), qPrintable(name));

    QVERIFY(f.fs.fill());
    switch (save) {
    case Save::languageChange:
        // No save is called here: changing the setting is enough to start one. The meter list and
        // the local files tree below are saved explicitly.
        config->usrConfig->language.set(1);
        break;
    case Save::autoConnectToggle:
        config->qlxDeviceManage->list.at(0)->enable.set(false);
        config->qlxDeviceManage->syncToLocal();
        break;
    case Save::close: {
        // Told by the window that asks what to do, not by a toast.
        config->qlxRealGlobalSetup->slmCfg->slmHistoryCfg->add();
        const auto failures = config->saveBeforeExit();
        // One failure, although the exit save covers the other stores too: those hold what their
        // files already hold, so a full disk costs them nothing.
        QCOMPARE(failures.size(), size_t(1));
        f.toasts << QLXFunctions::saveErrorText(failures[0].path, failures[0].error);
        break;
    }
    case Save::localFilesTree: {
        auto group = std::make_shared<LocalNode>(QStringLiteral("Site B"), QLXLocalNodeType::folder);
        // The new group points at the folder Site A already uses, so no further folder is needed
        // for it.
        group->rootLocalPath = f.store;
        Observable<QString> error;
        config->qlxLocalManage->addFolderNode(QString(), group, error);
        config->qlxLocalManage->syncToLocal();
        break;
    }
    }
    // Waits, since the message may arrive from the event loop, and compares the whole list, so a
    // second message fails the test. The files are checked after it, once the save has been tried.
    QTRY_COMPARE(f.toasts, QStringList{message});
    QVERIFY(f.storedFilesUnchanged());
}

// Four stores times three ways to retry give twelve rows, named like "meter list, exit save".
void TstFullDataFolder::failedSaveIsWrittenOnceSpaceIsBack_data()
{
    QTest::addColumn<Store>("store");
    QTest::addColumn<Retry>("retry");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("change"); // what the file holds once written
    // Each change is a piece of text the stored file does not hold beforehand. For example,
    // devices.json starts with "enable":true, so finding "enable":false proves that the new
    // content was written.
    const struct
    {
        const char *name;
        Store store;
        const char *file;
        const char *change;
    } stores[] = {
        {"settings", Store::settings, "usrConfig.cfg", R"("language":1)"},
        {"meter list", Store::meterList, "devices.json", R"("enable":false)"},
        {"layouts", Store::layouts, "realCfg.json", "LCpeak"},
        {"local files tree", Store::localFiles, "local_manage.json", "Site B"},
    };
    const struct
    {
        const char *name;
        Retry retry;
    } retries[] = {{"next save", Retry::nextSave},
                   {"periodic save", Retry::periodicSave},
                   {"exit save", Retry::exitSave}};
    for (const auto &s : stores)
        for (const auto &r : retries)
            QTest::addRow("%s, %s", s.name, r.name)
                << s.store << r.retry << QString::fromLatin1(s.file) << QByteArray(s.change);
}

// The change is made once, while the disk is full. After space is back the model is not touched
// again, so what reaches the file must be the change the program still remembered.
void TstFullDataFolder::failedSaveIsWrittenOnceSpaceIsBack()
{
    QFETCH(Store, store);
    QFETCH(Retry, retry);
    QFETCH(QString, file);
    QFETCH(QByteArray, change);
    // The periodic saves come every 40 ms where they are the retry under test.
    QLXUsrConfig::timing() = {20, retry == Retry::periodicSave ? 40 : 60000,
                              retry == Retry::periodicSave ? 0 : 60};
    FullDiskFixture f;
    if (!f.start())
        QSKIP("mounting a small file system is not permitted here");
    QLXConfig *config = f.config;

    QVERIFY(f.fs.fill());
    // Called for the save that fails and, in the "next save" rows, again for the retry. It just
    // asks for a save and changes no data.
    auto save = [&] {
        switch (store) {
        case Store::settings:
            config->usrConfig->syncToLocal();
            break;
        case Store::meterList:
            config->qlxDeviceManage->syncToLocal();
            break;
        case Store::layouts:
            config->qlxRealGlobalSetup->syncToLocal();
            break;
        case Store::localFiles:
            config->qlxLocalManage->syncToLocal();
            break;
        }
    };
    switch (store) {
    case Store::settings:
        config->usrConfig->language.set(1);
        break;
    case Store::meterList:
        config->qlxDeviceManage->list.at(0)->enable.set(false);
        break;
    case Store::layouts:
        config->qlxRealGlobalSetup->slmCfg->slmHistoryCfg->add()->listContent = {"LCpeak"};
        break;
    case Store::localFiles: {
        auto group = std::make_shared<LocalNode>(QStringLiteral("Site B"), QLXLocalNodeType::folder);
        group->rootLocalPath = f.store;
        Observable<QString> error;
        QVERIFY(config->qlxLocalManage->addFolderNode(QString(), group, error));
        break;
    }
    }
    save();
    QTRY_VERIFY(!f.toasts.isEmpty());
    // Looks at the first message and not at the number of them, as the periodic rows keep trying
    // while the disk is full.
    QVERIFY(f.toasts.first().contains(file));
    QVERIFY(f.storedFilesUnchanged());

    QVERIFY(f.fs.release());
    switch (retry) {
    case Retry::nextSave:
        save();
        break;
    // Left empty on purpose: the timer has to write the change with no call from here.
    case Retry::periodicSave:
        break;
    case Retry::exitSave:
        // An empty result means no store has anything left that it could not write.
        QVERIFY(config->saveBeforeExit().empty());
        break;
    }
    // Polls the file, because a periodic save comes some time after the space was released. The
    // other two ways pass through the same check.
    QTRY_VERIFY(readTestFile(f.fs.filePath(file)).contains(change));
}

// Each text is valid JSON with one entry of the wrong kind, a 7 or a 5, beside a good one. So the
// load gets something out of it but not everything, which is when a copy is due.
void TstFullDataFolder::missingBadCopyKeepsTheOriginalUntilItIsMade_data()
{
    QTest::addColumn<Store>("store");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("partlyReadable");
    QTest::addColumn<bool>("fullDisk"); // else a folder named like the copy is in the way
    const struct
    {
        const char *name;
        Store store;
        const char *file;
        const char *text;
    } stores[] = {
        {"meter list", Store::meterList, "devices.json", R"({"list":[{"sn":"A1","ip":"10.0.0.1"},7]})"},
        {"layouts", Store::layouts, "realCfg.json",
         R"({"slm":{"charts":[{"list":["LCF"]}]},"oct1":{"charts":[{"list":5}]}})"},
        {"chart lists", Store::localFiles, "nodes.json", R"([{"x":"y"},5])"},
    };
    // Three stores times two obstacles give six rows.
    for (const auto &s : stores)
        for (bool full : {false, true})
            QTest::addRow("%s, %s", s.name, full ? "full disk" : "folder in the way")
                << s.store << QString::fromLatin1(s.file) << QByteArray(s.text) << full;
}

void TstFullDataFolder::missingBadCopyKeepsTheOriginalUntilItIsMade()
{
    QFETCH(Store, store);
    QFETCH(QString, file);
    QFETCH(QByteArray, partlyReadable);
    QFETCH(bool, fullDisk);
    QLXUsrConfig::timing() = {60000, 60000, 60}; // no settings save in between
    // Created for every row but required for the full-disk ones alone; REQUIRE_SMALL_FS stands
    // under that condition so that the folder rows also run where mounting is not permitted.
    SmallFileSystem fs(256 * 1024);
    if (fullDisk)
        REQUIRE_SMALL_FS(fs);
    TestEnv env;
    env.startTranslations();
    // The small disk is used whenever it is mounted, even if the row does not fill it; otherwise
    // the environment's own folder serves.
    const QString dataDir = fs.isMounted() ? fs.path() : env.dataDir();
    AppPaths::setAppDataDir(dataDir);
    const QString path = QDir(dataDir).filePath(file);
    const QString bad = path + QStringLiteral(".bad");
    const QString groups = QDir(env.docsDir()).filePath(QStringLiteral("store"));
    QVERIFY(QDir().mkpath(QDir(groups).filePath(QStringLiteral("Site A"))));
    QVERIFY(writeTestFile(
        QDir(dataDir).filePath(QStringLiteral("local_manage.json")),
        QByteArray::fromStdString(
            ojson{{"list", {{{"name", "Site A"}, {"rootLocalPath", qlxjson::toStd(groups)}}}}}.dump())));
    QVERIFY(writeTestFile(path, partlyReadable));
    // Comes after the files are written, as a full disk would not take them. In the other rows a
    // folder is created under the exact name of the copy, so no file can be made there.
    QVERIFY(fullDisk ? fs.fill() : QDir().mkpath(bad));
    QStringList toasts;
    // Set before the config starts, unlike in FullDiskFixture, because here the message of the
    // load is itself under test.
    UiHooks::instance().toast = [&](const QString &text, int) { toasts << text; };

    QLXConfig *config = env.startConfig();
    config->qlxLocalManage->load();
    QTRY_VERIFY(config->qlxLocalManage->isLoaded());
    // The load says the copy failed, and that the original stays.
    QCOMPARE(toasts.size(), 1);
    // Only the text around the brackets is fixed. The reason inside differs between a full disk
    // and a folder in the way.
    QVERIFY2(toasts[0].startsWith(file + QStringLiteral(" 未能完整读取，副本 ") + file +
                                  QStringLiteral(".bad 无法保存（")) &&
                 toasts[0].endsWith(QStringLiteral("），原文件不会被覆盖")),
             qPrintable(toasts[0]));

    // Every save of that store fails with that reason; the exit save too.
    auto change = [&] {
        switch (store) {
        case Store::meterList:
            config->qlxDeviceManage->list.at(0)->name.set(QStringLiteral("roof"));
            config->qlxDeviceManage->syncToLocal();
            break;
        case Store::layouts:
            config->qlxRealGlobalSetup->slmCfg->slmHistoryCfg->add()->listContent = {"LCpeak"};
            config->qlxRealGlobalSetup->syncToLocal();
            break;
        // For the chart lists no data is changed: asking for a save is enough, since what was read
        // lacks the 5 and so differs from the file.
        default:
            config->qlxLocalManage->syncToLocal();
            break;
        }
    };
    // Drops the message of the load, so that the single one expected below is from the refused
    // save.
    toasts.clear();
    change();
    // The message and the exit failure must both begin with this. It names the copy as the cause,
    // not the stored file itself.
    const QString refused = QStringLiteral("无法保存文件 ") + file + QStringLiteral(": 副本 ") + file +
                            QStringLiteral(".bad 无法保存（");
    QTRY_COMPARE(toasts.size(), 1);
    QVERIFY2(toasts[0].startsWith(refused), qPrintable(toasts[0]));
    // (On the full disk the other stores' exit saves fail too.)
    const auto failures = config->saveBeforeExit();
    // Searched by path instead of taking the first, because the list can hold failures of other
    // stores.
    const auto failure = std::find_if(failures.begin(), failures.end(),
                                      [&](const QLXSaveFailure &f) { return f.path == path; });
    QVERIFY(failure != failures.end());
    QVERIFY(QLXFunctions::saveErrorText(failure->path, failure->error).startsWith(refused));
    QCOMPARE(readTestFile(path), partlyReadable);

    // Once the copy can be made, the next save makes it and then writes.
    QVERIFY(fullDisk ? fs.release() : QDir(bad).removeRecursively());
    // The same call that was refused above. It has to retry the copy by itself, without a new
    // load.
    change();
    QTRY_VERIFY(readTestFile(path) != partlyReadable);
    // The copy holds the original bytes, which shows that it was made before the stored file was
    // replaced.
    QCOMPARE(readTestFile(bad), partlyReadable);
    QVERIFY(config->saveBeforeExit().empty());
}

// A full disk alone is no reason for an alarm: a store whose file already holds its content loses
// nothing if it cannot write. The second half makes a real change to show that the silence is not
// just a missing message.
void TstFullDataFolder::unchangedStoresRaiseNoAlarm()
{
    // Periodic saves every 40 ms, each old enough to write.
    QLXUsrConfig::timing() = {20, 40, 0};
    FullDiskFixture f;
    if (!f.start())
        QSKIP("mounting a small file system is not permitted here");
    QLXConfig *config = f.config;
    QVERIFY(f.fs.fill());
    // Every store asked to save what it holds, which is what its file holds.
    config->usrConfig->syncToLocal();
    config->qlxDeviceManage->syncToLocal();
    config->qlxRealGlobalSetup->syncToLocal();
    config->qlxLocalManage->syncToLocal();
    const int settingsSaves = config->usrConfig->writeCount();
    // Waiting for three more writes on the counter gives the periodic save several chances to
    // raise a false alarm before the messages are checked.
    QTRY_VERIFY(config->usrConfig->writeCount() >= settingsSaves + 3); // the periodic save goes on
    QVERIFY(config->saveBeforeExit().empty());
    QCOMPARE(f.toasts, QStringList());
    QVERIFY(f.storedFilesUnchanged());
    // isOwed() and hasFailed() must both be false: no change waits to be written, and no failed
    // attempt is remembered.
    for (const QLXStoreGuard *store :
         {&config->usrConfig->store(), &config->qlxDeviceManage->store(),
          &config->qlxRealGlobalSetup->store(), &config->qlxLocalManage->store()})
        QVERIFY(!store->isOwed() && !store->hasFailed());

    // A real change still cannot be written, and says so.
    config->qlxDeviceManage->list.at(0)->name.set(QStringLiteral("yard"));
    config->qlxDeviceManage->syncToLocal();
    QTRY_COMPARE(f.toasts, QStringList{QStringLiteral("无法保存文件 devices.json: 磁盘空间不足")});
    const auto failures = config->saveBeforeExit();
    // The renamed meter is the one thing that cannot be written; the three other stores still
    // report no failure.
    QCOMPARE(failures.size(), size_t(1));
    QCOMPARE(QFileInfo(failures[0].path).fileName(), QStringLiteral("devices.json"));
    QVERIFY(f.storedFilesUnchanged());
}

void TstFullDataFolder::changeTakenBackRaisesNoAlarmWhateverTheKeyOrder_data()
{
    QTest::addColumn<Store>("store");
    QTest::addColumn<QString>("file");
    QTest::newRow("meter list: auto-connect off and on again") << Store::meterList << "devices.json";
    QTest::newRow("settings: English and back") << Store::settings << "usrConfig.cfg";
    QTest::newRow("layouts: value tiles changed and back") << Store::layouts << "realCfg.json";
}

// The stored file has the program's values in a different key order and indentation. Once a change
// is undone, comparing bytes would still see a difference and keep the save pending, so the
// comparison has to be by content.
void TstFullDataFolder::changeTakenBackRaisesNoAlarmWhateverTheKeyOrder()
{
    QFETCH(Store, store);
    QFETCH(QString, file);
    QLXUsrConfig::timing() = {20, 60000, 60};
    FullDiskFixture f;
    if (!f.start())
        QSKIP("mounting a small file system is not permitted here");
    QLXConfig *config = f.config;
    // Has to be done before the disk is filled, as it writes the file again.
    QVERIFY(f.rewriteInAnotherOrder(file));
    QVERIFY(f.fs.fill());
    // A reference to the live list, which change() assigns to; tilesBefore is a separate value and
    // keeps the original tiles for the way back.
    auto &tiles = config->qlxRealGlobalSetup->slmCfg->digitalCfg->listContent;
    const QStringList tilesBefore = tiles;
    // false makes the change and true restores the starting value: auto-connect on, language 0, or
    // the original tiles.
    auto change = [&](bool back) {
        switch (store) {
        case Store::meterList:
            config->qlxDeviceManage->list.at(0)->enable.set(back);
            config->qlxDeviceManage->syncToLocal();
            break;
        case Store::settings:
            config->usrConfig->language.set(back ? 0 : 1);
            break;
        default:
            tiles = back ? tilesBefore : QStringList{QStringLiteral("LCpeak")};
            config->qlxRealGlobalSetup->syncToLocal();
            break;
        }
    };
    // The change cannot be written, and says so.
    change(false);
    QTRY_COMPARE(f.toasts.size(), 1);
    QVERIFY(f.toasts[0].contains(file));
    // Taken back, the file says again what the program holds: nothing to lose.
    change(true);
    // The rows use three stores, so the last branch stands for the layouts.
    const QLXStoreGuard &guard = store == Store::meterList  ? config->qlxDeviceManage->store()
                                 : store == Store::settings ? config->usrConfig->store()
                                                            : config->qlxRealGlobalSetup->store();
    QTRY_VERIFY(!guard.isOwed());
    QVERIFY(!guard.hasFailed());
    QVERIFY(config->saveBeforeExit().empty());
    // Still the one message from the failed change; taking it back adds none. The file also keeps
    // its reversed layout, so it was not rewritten either.
    QCOMPARE(f.toasts.size(), 1);
    QVERIFY(f.storedFilesUnchanged());
}

// Both files of the local files store get a row, since each is read and guarded under its own
// name.
void TstFullDataFolder::storeFileLinkedToNothingIsKeptAndNeverFollowed_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Store>("store");
    QTest::newRow("settings") << "usrConfig.cfg" << Store::settings;
    QTest::newRow("layouts") << "realCfg.json" << Store::layouts;
    QTest::newRow("meter list") << "devices.json" << Store::meterList;
    QTest::newRow("root groups") << "local_manage.json" << Store::localFiles;
    QTest::newRow("chart lists") << "nodes.json" << Store::localFiles;
}

// To a plain existence check a link to nothing looks like a missing file. Taken as such, a save
// would create a file at the link's target or replace the link; neither may happen.
void TstFullDataFolder::storeFileLinkedToNothingIsKeptAndNeverFollowed()
{
    QFETCH(QString, file);
    QFETCH(Store, store);
    QLXUsrConfig::timing() = {20, 60000, 60};
    TestEnv env;
    env.startTranslations();
    const QString link = env.dataFile(file);
    const QString target = env.dataFile(QStringLiteral("nowhere_") + file);
    std::error_code ec;
    // The link text is relative and so resolves in the link's own folder, which makes target the
    // path it points to. With the error code a failure shows up in the check below instead of as
    // an exception.
    std::filesystem::create_symlink(qlxjson::toStd(QStringLiteral("nowhere_") + file), link.toStdString(),
                                    ec);
    QVERIFY(!ec);
    const QString groups = QDir(env.docsDir()).filePath(QStringLiteral("store"));
    QVERIFY(QDir().mkpath(QDir(groups).filePath(QStringLiteral("Site B"))));
    QStringList toasts;
    UiHooks::instance().toast = [&](const QString &text, int) { toasts << text; };

    // Started as the program starts: settings read, then the ready step's loads.
    Registry::put(std::make_unique<QLXLoggerManager>());
    Registry::put(std::make_unique<QLXData>());
    auto owned = std::make_unique<QLXConfig>();
    owned->initConfig();
    // The registry takes ownership and hands back a plain pointer, valid for as long as the entry
    // stays registered.
    QLXConfig *config = Registry::put(std::move(owned));
    config->onReady();
    QTRY_VERIFY(config->qlxLocalManage->isLoaded());
    QVERIFY(!toasts.isEmpty());
    // The reason in brackets is the dangling link itself, and the message appears at the load,
    // before any change is made.
    QCOMPARE(toasts.first(), file + QStringLiteral(" 未能完整读取，副本 ") + file +
                                 QStringLiteral(".bad 无法保存（链接指向的文件不存在），原文件不会被覆盖"));

    switch (store) {
    case Store::settings:
        // Setting the theme is the whole change; as with the language, no save is called for the
        // settings.
        config->usrConfig->theme.set(1);
        break;
    case Store::layouts:
        config->qlxRealGlobalSetup->slmCfg->slmHistoryCfg->add();
        config->qlxRealGlobalSetup->syncToLocal();
        break;
    case Store::meterList:
        config->qlxDeviceManage->addDevice(std::make_shared<QLXDevice>(
            QLXDeviceModel::devQlx7400, QStringLiteral("S1"), QLXDeviceConnectMethod::newWork, false));
        config->qlxDeviceManage->syncToLocal();
        break;
    case Store::localFiles: {
        auto group = std::make_shared<LocalNode>(QStringLiteral("Site B"), QLXLocalNodeType::folder);
        group->rootLocalPath = groups;
        Observable<QString> error;
        QVERIFY(config->qlxLocalManage->addFolderNode(QString(), group, error));
        config->qlxLocalManage->syncToLocal();
        break;
    }
    }
    // Lets timers run for 100 ms, so a delayed save that followed the link would have created the
    // target before the checks below.
    QTest::qWait(100);
    // The change cannot go where the link points: the close says so.
    const auto failures = config->saveBeforeExit();
    // Asks whether this file is among the failures, without requiring it to be the only one.
    QVERIFY(std::any_of(failures.begin(), failures.end(),
                        [&](const QLXSaveFailure &f) { return QFileInfo(f.path).fileName() == file; }));
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(!QFileInfo::exists(link + QStringLiteral(".bad")));
    // exists() follows links and would be false here even with the link in place, so the link
    // itself is tested.
    QVERIFY(QFileInfo(link).isSymbolicLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    // Nor does the safe save follow it, whoever asks.
    FileIo::SaveError error;
    // Calls the save function directly, without a store in between, so the refusal is shown to lie
    // in FileIo as well and to carry its own reason.
    QVERIFY(!FileIo::saveToFile(link, "{}", &error));
    QCOMPARE(error.reason, FileIo::SaveFailure::danglingLink);
    QVERIFY(!QFileInfo::exists(target));
}

// These tests need timers and an event loop but no window, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TstFullDataFolder)
#include "tst_full_data_folder.moc"
