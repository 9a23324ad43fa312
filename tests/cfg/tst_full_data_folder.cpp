// A data folder on a disk that is full: every save of the program's own files
// fails without touching the stored file, and the user is told which file.
#include "cfg/qlx_config.h"
#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "platform/app_paths.h"
#include "platform/registry.h"
#include "platform/ui_hooks.h"
#include "support/small_fs.h"
#include "support/test_env.h"

#include <QDir>
#include <QTest>
#include <map>

namespace {
enum class Save { languageChange, autoConnectToggle, close, localFilesTree };

const QStringList kStoredFiles = {QStringLiteral("usrConfig.cfg"), QStringLiteral("devices.json"),
                                  QStringLiteral("realCfg.json"), QStringLiteral("local_manage.json"),
                                  QStringLiteral("nodes.json")};
} // namespace
Q_DECLARE_METATYPE(Save)

class TstFullDataFolder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void failedSaveKeepsTheStoredFileAndTellsTheUser_data();
    void failedSaveKeepsTheStoredFileAndTellsTheUser();
};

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
    SmallFileSystem fs(256 * 1024);
    REQUIRE_SMALL_FS(fs);
    QLXUsrConfig::timing() = {20, 60000, 60};
    TestEnv env;
    env.startTranslations();
    AppPaths::setAppDataDir(fs.path());
    const QString store = QDir(env.docsDir()).filePath(QStringLiteral("store"));
    QVERIFY(QDir().mkpath(QDir(store).filePath(QStringLiteral("Site A"))));
    QVERIFY(writeTestFile(fs.filePath(QStringLiteral("usrConfig.cfg")),
                          R"({"logLevel":0,"language":0,"theme":0})"));
    QVERIFY(writeTestFile(fs.filePath(QStringLiteral("devices.json")),
                          R"({"list":[{"sn":"A1","ip":"127.0.0.1","name":"roof","enable":true}]})"));
    QVERIFY(writeTestFile(
        fs.filePath(QStringLiteral("local_manage.json")),
        QByteArray::fromStdString(
            ojson{{"list", {{{"name", "Site A"}, {"rootLocalPath", qlxjson::toStd(store)}}}}}.dump())));
    Registry::put(std::make_unique<QLXData>());
    QLXConfig *config = env.startConfig();
    config->qlxLocalManage->load();
    config->qlxDeviceManage->load();
    config->qlxRealGlobalSetup->load();
    QCOMPARE(config->qlxDeviceManage->list.size(), 1);
    // Every file as the program itself writes it, complete.
    config->qlxRealGlobalSetup->writeNow();
    config->qlxDeviceManage->syncToLocal();
    config->qlxLocalManage->syncToLocal();
    std::map<QString, QByteArray> stored;
    for (const QString &name : kStoredFiles) {
        stored[name] = readTestFile(fs.filePath(name));
        QVERIFY2(!stored[name].isEmpty(), qPrintable(name));
    }

    QStringList toasts;
    UiHooks::instance().toast = [&](const QString &text, int) { toasts << text; };
    QVERIFY(fs.fill());
    switch (save) {
    case Save::languageChange:
        config->usrConfig->language.set(1);
        break;
    case Save::autoConnectToggle:
        config->qlxDeviceManage->list.at(0)->enable.set(false);
        config->qlxDeviceManage->syncToLocal();
        break;
    case Save::close:
        config->saveBeforeExit();
        break;
    case Save::localFilesTree:
        config->qlxLocalManage->syncToLocal();
        break;
    }
    QTRY_COMPARE(toasts, QStringList{message});
    for (const QString &name : kStoredFiles)
        QVERIFY2(readTestFile(fs.filePath(name)) == stored[name], qPrintable(name));
}

QTEST_GUILESS_MAIN(TstFullDataFolder)
#include "tst_full_data_folder.moc"
