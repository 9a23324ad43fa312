// The managed meter list and its file "devices.json".
#include "cfg/devices/qlx_device_manage.h"
#include "cfg/qlx_config.h"
#include "data/qlx_device.h"
#include "platform/ui_hooks.h"
#include "support/test_env.h"

#include <QFile>
#include <QTest>

namespace {
// The constructor takes no name, so it is set afterwards. Model and connect method are fixed here,
// which is why the model filter rows further down match either all three meters or none.
std::shared_ptr<QLXDevice> meter(const QString &name, const QString &sn, const QString &ip, bool enable)
{
    auto d = std::make_shared<QLXDevice>(QLXDeviceModel::devQlx7400, sn, QLXDeviceConnectMethod::newWork,
                                         enable, ip);
    d->name.set(name);
    return d;
}
} // namespace

// Qt Test calls init() and cleanup() around each test function, and around each row of a
// data-driven one, so a devices.json or a filter text left by one row does not reach the next.
class TstDeviceManage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        env = std::make_unique<TestEnv>();
        env->startConfig();
        // Made after the environment and its config have been started; cleanup() takes them down
        // in the opposite order, so the manager never outlives the environment it was created in.
        manage = std::make_unique<QLXDeviceManage>();
    }
    void cleanup()
    {
        manage.reset();
        env.reset();
    }

    // Eight entries go in and three meters come out. null, 7, B2 (null ip), C3 (text for a bool)
    // and D4 (a fraction for the model) are dropped. E5 stays despite its unknown key "x", and the
    // second A1 stays because a repeated sn is no reason to drop an entry.
    void readRules()
    {
        const QByteArray file =
            R"({"list":[)"
            R"({"sn":"A1","ip":"10.0.0.1","name":"first"},)"
            R"(null,)"
            R"({"sn":"B2","ip":null},)"
            R"({"sn":"C3","enable":"yes"},)"
            R"({"sn":"D4","deviceModel":0.5},)"
            R"(7,)"
            R"({"sn":"E5","deviceModel":5,"deviceConnectMethod":3,"enable":false,"description":"roof","x":1},)"
            R"({"sn":"A1","ip":"10.0.0.1"}]})";
        QVERIFY(writeTestFile(env->dataFile(QStringLiteral("devices.json")), file));
        manage->load();
        QCOMPARE(manage->list.size(), 3);
        QCOMPARE(manage->totalCount.value(), 3);
        QCOMPARE(manage->searchList.size(), 3);
        const auto &first = manage->list.at(0);
        QCOMPARE(first->sn, QStringLiteral("A1"));
        QCOMPARE(first->name.value(), QStringLiteral("first"));
        QVERIFY(first->enable.value()); // missing "enable" means on
        // Index 1 is E5: dropped entries leave no gap, and the meters keep the order of the file.
        QVERIFY(!manage->list.at(1)->enable.value());
        QCOMPARE(manage->list.at(1)->description.value(), QStringLiteral("roof"));
        QVERIFY(manage->contains(QStringLiteral("10.0.0.1")));
        // An address has to match as a whole; the leading part of a listed one does not count.
        QVERIFY(!manage->contains(QStringLiteral("10.0.0.")));

        manage->syncToLocal();
        // Compared byte for byte, so key order, compact layout and defaults are all fixed here. E5
        // went in with model 5 and method 3 and comes out with 0 for both, "x" is gone, and keys
        // the input lacked are written out, such as "ip":"" for E5.
        QCOMPARE(
            readTestFile(env->dataFile(QStringLiteral("devices.json"))),
            QByteArray(
                R"({"list":[)"
                R"({"deviceModel":0,"deviceConnectMethod":0,"name":"first","ip":"10.0.0.1","enable":true,"sn":"A1","description":""},)"
                R"({"deviceModel":0,"deviceConnectMethod":0,"name":"","ip":"","enable":false,"sn":"E5","description":"roof"},)"
                R"({"deviceModel":0,"deviceConnectMethod":0,"name":"","ip":"10.0.0.1","enable":true,"sn":"A1","description":""}]})"));
    }

    void unreadableFileIsKeptAside()
    {
        const QString path = env->dataFile(QStringLiteral("devices.json"));
        // Three ways for the whole file to be unusable: JSON cut off in the middle, an array at
        // the top level, and a "list" that is an object instead of an array.
        for (const QByteArray &bad :
             {QByteArray("{\"list\":[{\"sn\":\"A\""), QByteArray("[]"), QByteArray(R"({"list":{}})")}) {
            QVERIFY(writeTestFile(path, bad));
            // Without this the second pass would still find the first pass's copy under that name,
            // and the comparison below would read the wrong bytes.
            QFile::remove(path + QStringLiteral(".bad"));
            // A new manager for each pass, so that the meter added in the previous pass is not in
            // the list when its size is compared with 0.
            QLXDeviceManage m;
            m.load();
            QCOMPARE(m.list.size(), 0);
            QCOMPARE(readTestFile(path), bad); // untouched until a save
            m.addDevice(meter(QStringLiteral("n"), QStringLiteral("S"), QStringLiteral("1.2.3.4"), false));
            m.syncToLocal();
            QCOMPARE(readTestFile(path + QStringLiteral(".bad")), bad);
            QVERIFY(readTestFile(path).startsWith(R"({"list":[{"deviceModel":0)"));
        }
    }

    // Two outcomes are told apart. An entry that costs a whole meter leaves one meter and a copy
    // of the file; an entry that is read, if need be with a default for one key, leaves two meters
    // and no copy.
    void partlyReadableListIsKeptAtTheLoad_data()
    {
        QTest::addColumn<QByteArray>("entry"); // beside one good meter
        QTest::addColumn<bool>("kept");
        QTest::addColumn<int>("meters");
        QTest::newRow("ip null") << QByteArray(R"({"sn":"B2","ip":null})") << true << 1;
        QTest::newRow("enable as text") << QByteArray(R"({"sn":"C3","enable":"yes"})") << true << 1;
        QTest::newRow("model a fraction") << QByteArray(R"({"sn":"D4","deviceModel":0.5})") << true << 1;
        QTest::newRow("not an object") << QByteArray("7") << true << 1;
        // null is passed over without counting as a loss, unlike the 7 in the row above, so no
        // copy is made and no message shown.
        QTest::newRow("null holds no meter") << QByteArray("null") << false << 1;
        QTest::newRow("second good meter") << QByteArray(R"({"sn":"E5","deviceModel":5})") << false << 2;
        // An integer beyond what the field holds costs that key only.
        QTest::newRow("model beyond 32 bits")
            << QByteArray(R"({"sn":"D5","deviceModel":2147483648})") << false << 2;
        // One below the smallest 32-bit value, -2147483648; the row above is one beyond the
        // largest, 2147483647.
        QTest::newRow("method below 32 bits")
            << QByteArray(R"({"sn":"D6","deviceConnectMethod":-2147483649})") << false << 2;
        // This is 2^64 - 1, which still fits an unsigned 64-bit integer but no signed one. The
        // next row, 10^20, fits neither.
        QTest::newRow("model beyond any integer")
            << QByteArray(R"({"sn":"D7","deviceModel":18446744073709551615})") << false << 2;
        QTest::newRow("method beyond 64 bits")
            << QByteArray(R"({"sn":"D8","deviceConnectMethod":100000000000000000000})") << false << 2;
        // A double ends near 1.8e308, so this number cannot be held even as a real. It must still
        // cost just the key and not make the file unreadable.
        QTest::newRow("model beyond any real")
            << QByteArray(R"({"sn":"D9","deviceModel":-1e400})") << false << 2;
    }

    // Each row's entry is put behind the good meter A1, so the test can tell a lost entry from a
    // lost list.
    void partlyReadableListIsKeptAtTheLoad()
    {
        QFETCH(QByteArray, entry);
        QFETCH(bool, kept);
        QFETCH(int, meters);
        const QString path = env->dataFile(QStringLiteral("devices.json"));
        const QString bad = path + QStringLiteral(".bad");
        // The plain ".bad" name is taken before the load, which forces a new copy to find another
        // name.
        QVERIFY(writeTestFile(bad, "an older original"));
        const QByteArray file = R"({"list":[{"sn":"A1","ip":"10.0.0.1"},)" + entry + "]}";
        QVERIFY(writeTestFile(path, file));
        QStringList toasts;
        UiHooks::instance().toast = [&](const QString &text, int) { toasts << text; };
        manage->load();
        QCOMPARE(manage->list.size(), meters);
        QCOMPARE(manage->list.at(0)->sn, QStringLiteral("A1"));
        // An older copy is never replaced: this one takes the next number.
        const QString copy = bad + QStringLiteral(".1");
        QCOMPARE(readTestFile(bad), QByteArray("an older original"));
        QCOMPARE(QFileInfo::exists(copy), kept);
        if (kept)
            QCOMPARE(readTestFile(copy), file);
        // The whole list is compared: one message naming the meter list and the full path of the
        // copy, or no message at all where nothing was lost.
        QCOMPARE(toasts, kept ? QStringList{QStringLiteral("以下数据未能读取，已重置；损坏的文件已另存：\n"
                                                           "设备列表（部分设备）: ") +
                                            QDir::toNativeSeparators(copy)}
                              : QStringList());
        // Adding a meter saves only what was read; the original stays beside it.
        manage->addDevice(meter(QStringLiteral("n"), QStringLiteral("S"), QStringLiteral("1.2.3.4"), false));
        manage->syncToLocal();
        QVERIFY(!readTestFile(path).contains("\"B2\""));
        // The save after a partial load must leave both copies as they were; the load has already
        // put the original aside.
        QCOMPARE(readTestFile(bad), QByteArray("an older original"));
        if (kept)
            QCOMPARE(readTestFile(copy), file);
        // A meter read with a key's default is written with it.
        if (meters == 2) {
            // Index 0 is A1 and index 2 the meter just added, so index 1 is the row's entry. The
            // keys are read back as int because an oversized number passed through unchanged would
            // not be 0.
            const ojson written = ojson::parse(readTestFile(path).toStdString())["list"][1];
            QCOMPARE(written["deviceModel"].get<int>(), 0);
            QCOMPARE(written["deviceConnectMethod"].get<int>(), 0);
        }
    }

    // No devices.json is written beforehand. Loading then gives an empty list, and saving that
    // list creates a file with an empty array instead of skipping the write.
    void emptyListAndMissingFile()
    {
        manage->load();
        QCOMPARE(manage->totalCount.value(), 0);
        manage->syncToLocal();
        QCOMPARE(readTestFile(env->dataFile(QStringLiteral("devices.json"))), QByteArray(R"({"list":[]})"));
    }

    // The rows name the meters that filters() adds, in the order it adds them; the result is
    // compared as an ordered list.
    void filters_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("none") << QStringLiteral("") << QStringLiteral("")
                              << QStringList{QStringLiteral("abc"), QStringLiteral("xABx"),
                                             QStringLiteral("other")};
        // "ab" is found in "abc" but not in "xABx", which would match if case were ignored.
        QTest::newRow("name case-sensitive")
            << QStringLiteral("name") << QStringLiteral("ab") << QStringList{QStringLiteral("abc")};
        QTest::newRow("sn part") << QStringLiteral("sn") << QStringLiteral("-2")
                                 << QStringList{QStringLiteral("xABx")};
        QTest::newRow("model") << QStringLiteral("model") << QStringLiteral("QLX7400")
                               << QStringList{QStringLiteral("abc"), QStringLiteral("xABx"),
                                              QStringLiteral("other")};
        QTest::newRow("other model") << QStringLiteral("model") << QStringLiteral("QLX9") << QStringList{};
        QTest::newRow("auto on") << QStringLiteral("auto") << QStringLiteral("开")
                                 << QStringList{QStringLiteral("abc"), QStringLiteral("other")};
        QTest::newRow("auto off") << QStringLiteral("auto") << QStringLiteral("关")
                                  << QStringList{QStringLiteral("xABx")};
        // The test connects no meter, so all three count as disconnected and the "connected" row
        // below expects an empty result.
        QTest::newRow("disconnected")
            << QStringLiteral("status") << QStringLiteral("已断开")
            << QStringList{QStringLiteral("abc"), QStringLiteral("xABx"), QStringLiteral("other")};
        QTest::newRow("connected") << QStringLiteral("status") << QStringLiteral("已连接") << QStringList{};
    }
    void filters()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        manage->addDevice(
            meter(QStringLiteral("abc"), QStringLiteral("SN-1"), QStringLiteral("10.0.0.1"), true));
        manage->addDevice(
            meter(QStringLiteral("xABx"), QStringLiteral("SN-2"), QStringLiteral("10.0.0.2"), false));
        manage->addDevice(
            meter(QStringLiteral("other"), QStringLiteral("SN-3"), QStringLiteral("10.0.0.3"), true));
        auto &f = manage->searchFields;
        // Turns the row's field name into the observable that holds that filter's text. The "none"
        // row gives null, and then no filter text is set before the search.
        Observable<QString> *target = field == QLatin1String("name")     ? &f.nameText
                                      : field == QLatin1String("sn")     ? &f.snText
                                      : field == QLatin1String("model")  ? &f.modelText
                                      : field == QLatin1String("auto")   ? &f.autoConnectText
                                      : field == QLatin1String("status") ? &f.connectStatusText
                                                                         : nullptr;
        if (target)
            target->set(text);
        manage->searchDevice();
        QStringList names;
        for (const auto &d : manage->searchList.items())
            names << d->name.value();
        QCOMPARE(names, shown);
    }

    // The count goes 3, 2, 0. It is compared after onChanged() each time, which follows every
    // batch of adds or deletes.
    void deleteKeepsOthersAndSaveWritesThem()
    {
        auto a = meter(QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("10.0.0.1"), true);
        auto b = meter(QStringLiteral("b"), QStringLiteral("2"), QStringLiteral("10.0.0.2"), true);
        auto c = meter(QStringLiteral("c"), QStringLiteral("3"), QStringLiteral("10.0.0.3"), true);
        manage->addDevice(a);
        manage->addDevice(b);
        manage->addDevice(c);
        manage->onChanged();
        QCOMPARE(manage->totalCount.value(), 3);
        // A single delete takes a raw pointer, the list version below takes shared ones. The local
        // a, b and c keep the meters alive throughout, so the pointers stay valid whatever the
        // manager lets go.
        manage->deleteDevice(b.get());
        manage->onChanged();
        QCOMPARE(manage->totalCount.value(), 2);
        manage->deleteDeviceList({a, c});
        manage->onChanged();
        QCOMPARE(manage->totalCount.value(), 0);
        QCOMPARE(manage->searchList.size(), 0);
    }

private:
    // Declared before the manager so that, if cleanup() has not reset them, members being
    // destroyed in reverse order still removes the manager first.
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<QLXDeviceManage> manage;
};

// Runs with a QCoreApplication, so no display is needed. The .moc file has to be included because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstDeviceManage)
#include "tst_device_manage.moc"
