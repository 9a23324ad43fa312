// Reading and saving "usrConfig.cfg", and the live view configuration store.
#include "cfg/qlx_config.h"
#include "cfg/qlx_json_utils.h"
#include "cfg/qlx_local_file.h"
#include "cfg/qlx_stored_json.h"
#include "data/qlx_real_cfgs.h"
#include "platform/registry.h"
#include "support/started_task.h"
#include "support/test_env.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

// Checks the two stored configurations through real files in a test environment: the user settings
// in "usrConfig.cfg" and the live view store in "realCfg.json". A test usually writes a file,
// starts the configuration on it, then compares the values in memory, the write counter and the
// bytes on disk. Writes come from a quiet period after a change, from a periodic timer or from the
// save at exit, so a test stretches the timings it does not want to meet. The timings are shared
// static state and have to be set before the configuration starts.
class TstUsrConfig : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so rows share
    // neither files nor timings.
    void init()
    {
        // Assigning the whole struct also resets the clock functions left out here. Some tests
        // install lambdas that refer to their own local variables, and these must not reach the
        // next test.
        QLXUsrConfig::timing() = {50, 400, 0};
        env = std::make_unique<TestEnv>();
    }
    // Ends the environment before the next init(). Otherwise make_unique there would build the new
    // one while the old one was still alive.
    void cleanup() { env.reset(); }

    void readRules_data();
    void readRules();
    void defaultsAreWrittenAboutOnceAfterStart();
    void burstOfChangesGivesOneWriteWithTheLastValues();
    void languageSwitchesLocaleAtOnce();
    void periodicSaveRewritesOnlyWhenOldEnough();
    void periodicSaveComesAtTheSecondTickThoughTicksJitter_data();
    void periodicSaveComesAtTheSecondTickThoughTicksJitter();
    void exitSaveWritesPendingSettingsAndRealCfg();
    void asTConversions();
    void localFileHandleIsShared();
    void realCfgLoadSkipsNullAndBrokenFiles();
    void realCfgRequestsInOneStepShareOneWrite();
    void realCfgEntryLoadsWholeOrStaysAtDefaults();
    void realCfgNumberThatCannotBeUsedCostsOnlyItsKey_data();
    void realCfgNumberThatCannotBeUsedCostsOnlyItsKey();

private:
    std::unique_ptr<TestEnv> env;
};

void TstUsrConfig::readRules_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("language");
    QTest::addColumn<QByteArray>("rewritten"); // the file after the start; null when left alone
    QTest::addColumn<bool>("keptAside");       // the file as it was, as "usrConfig.cfg.bad"
    // The exact text of a save: compact, in this key order. menuCollapsed and mainViewIndex are
    // settings too, but are not stored.
    const QByteArray defaults = R"({"logLevel":0,"language":0,"theme":0})";
    // A null array means that no file is written at all, while the "" of the next row is not null
    // and gives a file of zero bytes. Both end in a write of the defaults, and neither leaves a
    // copy aside.
    QTest::newRow("missing") << QByteArray() << 0 << defaults << false;
    QTest::newRow("empty") << QByteArray("") << 0 << defaults << false;
    QTest::newRow("only language") << QByteArray(R"({"language":1})") << 1 << QByteArray() << false;
    // A number held as text is accepted as it stands, so the file is not rewritten to turn "1"
    // into 1.
    QTest::newRow("language as text") << QByteArray(R"({"language":"1"})") << 1 << QByteArray() << false;
    QTest::newRow("not JSON") << QByteArray("{\"language\":1") << 0 << defaults << true;
    // The language is complete before the cut, yet nothing is salvaged: a text that does not parse
    // as a whole gives the defaults, and the old bytes go to the ".bad" file.
    QTest::newRow("cut off") << QByteArray(R"({"logLevel":0,"language":1,"th)") << 0 << defaults << true;
    QTest::newRow("garbage") << QByteArray("\x1f\x8b\x08\0\xff\xfe") << 0 << defaults << true;
    QTest::newRow("not an object") << QByteArray("[1,2]") << 0 << defaults << true;
    // Missing keys and unknown keys are no reason to rewrite: language and logLevel take their
    // defaults in memory and "x" stays in the file.
    QTest::newRow("other keys ignored") << QByteArray(R"({"x":"y","theme":2})") << 0 << QByteArray() << false;
    // A value that cannot be used costs its own key only.
    QTest::newRow("logLevel beyond 32 bits")
        << QByteArray(R"({"logLevel":2147483648,"language":1,"theme":2})") << 1
        << QByteArray(R"({"logLevel":0,"language":1,"theme":2})") << false;
    // One below the smallest 32-bit integer, -2147483648, as the row before is one above the
    // largest, 2147483647.
    QTest::newRow("logLevel below 32 bits")
        << QByteArray(R"({"logLevel":-2147483649,"language":1})") << 1
        << QByteArray(R"({"logLevel":0,"language":1,"theme":0})") << false;
    // This is 2^64 - 1, which fits an unsigned 64-bit integer but no signed one. A plain cast to
    // int would give -1 instead of a refusal.
    QTest::newRow("logLevel beyond any integer")
        << QByteArray(R"({"logLevel":18446744073709551615,"language":1})") << 1
        << QByteArray(R"({"logLevel":0,"language":1,"theme":0})") << false;
    // A double ends near 1.8e308, so a JSON parser may refuse the whole text because of this
    // number. The language must still come through as 1.
    QTest::newRow("logLevel beyond any real")
        << QByteArray(R"({"logLevel":1e400,"language":1})") << 1
        << QByteArray(R"({"logLevel":0,"language":1,"theme":0})") << false;
    QTest::newRow("theme a negative integer of 400 digits")
        << QByteArray(R"({"language":1,"theme":-)" + QByteArray(400, '9') + "}") << 1
        << QByteArray(R"({"logLevel":0,"language":1,"theme":0})") << false;
    // The text in "x" holds an escaped quote, a number too large and an escaped backslash before
    // its closing quote. Whatever looks for such numbers has to follow the escapes, or it would
    // mistake where the text ends and miss the theme. The rewrite drops "x", as it writes known
    // keys only.
    QTest::newRow("beyond any real after a text with quotes in it")
        << QByteArray(R"({"x":"\"1e400\\","theme":-1E+400,"language":1})") << 1
        << QByteArray(R"({"logLevel":0,"language":1,"theme":0})") << false;
    // 10^20 is beyond 64-bit integers but well within a double, so it can parse without an error
    // and must be refused when it is converted.
    QTest::newRow("theme beyond 64 bits")
        << QByteArray(R"({"language":1,"theme":100000000000000000000})") << 1
        << QByteArray(R"({"logLevel":0,"language":1,"theme":0})") << false;
    QTest::newRow("theme a text that is no number")
        << QByteArray(R"({"logLevel":2,"language":1,"theme":"dark"})") << 1
        << QByteArray(R"({"logLevel":2,"language":1,"theme":0})") << false;
    // A real number is not taken for an integer even when it is whole. The language falls back to
    // 0 while theme keeps its 2.
    QTest::newRow("language 1.0") << QByteArray(R"({"language":1.0,"theme":2})") << 0
                                  << QByteArray(R"({"logLevel":0,"language":0,"theme":2})") << false;
    QTest::newRow("language true") << QByteArray(R"({"logLevel":3,"language":true})") << 0
                                   << QByteArray(R"({"logLevel":3,"language":0,"theme":0})") << false;
    QTest::newRow("language null") << QByteArray(R"({"language":null,"theme":1})") << 0
                                   << QByteArray(R"({"logLevel":0,"language":0,"theme":1})") << false;
    // 7 is a good integer but no known language, so the range is checked after the conversion and
    // the repaired file gets 0.
    QTest::newRow("unknown language index")
        << QByteArray(R"({"language":7,"theme":1})") << 0
        << QByteArray(R"({"logLevel":0,"language":0,"theme":1})") << false;
    QTest::newRow("negative language index")
        << QByteArray(R"({"logLevel":1,"language":-1})") << 0
        << QByteArray(R"({"logLevel":1,"language":0,"theme":0})") << false;
}

// Runs one row: puts the file in place, starts the configuration, and checks the values in memory
// first, then what became of the file and its copy.
void TstUsrConfig::readRules()
{
    QFETCH(QByteArray, file);
    QFETCH(int, language);
    QFETCH(QByteArray, rewritten);
    QFETCH(bool, keptAside);
    const QString path = env->dataFile(QStringLiteral("usrConfig.cfg"));
    if (!file.isNull())
        QVERIFY(writeTestFile(path, file));
    QLXConfig *config = env->startConfig();
    QCOMPARE(config->usrConfig->language.value(), language);
    QCOMPARE(config->usrConfig->menuCollapsed.value(), 0);
    QCOMPARE(config->usrConfig->mainViewIndex.value(), 0);
    // The reader the "already running" box takes its language from.
    QCOMPARE(QLXUsrConfig::readValues(qlxjson::parseStored(file)).language, language);
    // A rewrite is waited for as long as a loaded machine takes; none is
    // looked for over three quiet periods.
    if (rewritten.isNull()) {
        // Stays well below the 400 ms of the periodic timer, so a periodic rewrite cannot be
        // mistaken for a repair.
        QTest::qWait(150);
        QCOMPARE(config->usrConfig->writeCount(), 0);
    } else {
        // Asks for at least one write, not exactly one: with a minimum age of 0 the periodic save
        // may add another on a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(config->usrConfig->writeCount() > 0, 5000);
    }
    // Compares bytes, so a file left alone must keep its own spacing, key order and unknown keys.
    QCOMPARE(readTestFile(path), rewritten.isNull() ? file : rewritten);
    QCOMPARE(QFile::exists(path + QStringLiteral(".bad")), keptAside);
    if (keptAside)
        QCOMPARE(readTestFile(path + QStringLiteral(".bad")), file);
}

// A missing file counts as a pending change: the defaults go out after the 50 ms quiet period
// without any setting being touched.
void TstUsrConfig::defaultsAreWrittenAboutOnceAfterStart()
{
    QLXConfig *config = env->startConfig();
    QCOMPARE(config->usrConfig->writeCount(), 0); // not before the quiet period
    QTRY_COMPARE_WITH_TIMEOUT(config->usrConfig->writeCount(), 1, 1000);
    QCOMPARE(readTestFile(env->dataFile(QStringLiteral("usrConfig.cfg"))),
             QByteArray(R"({"logLevel":0,"language":0,"theme":0})"));
}

void TstUsrConfig::burstOfChangesGivesOneWriteWithTheLastValues()
{
    // The quiet period is measured by the test's clock, so however late the
    // timers come on a loaded machine, nothing is written before it is over
    // and one write follows. The periodic save, which also writes, stays
    // out of it.
    qint64 clock = 0;
    auto &t = QLXUsrConfig::timing();
    t.debounceMs = 50;
    t.autoSyncMs = 3600 * 1000;
    t.elapsedMs = [&clock] { return clock; };
    // A file that needs no repair, so the start leaves no write pending and the count below comes
    // from the changes alone.
    QVERIFY(writeTestFile(env->dataFile(QStringLiteral("usrConfig.cfg")), R"({"language":0})"));
    QLXConfig *config = env->startConfig();
    auto &u = *config->usrConfig;
    u.language.set(1);
    // Less than the 50 ms quiet period, so the next change must start the period anew. The changes
    // come at 0, 40 and 80, which makes the write due at 130, not at 50.
    clock += 40;
    u.theme.set(3);
    clock += 40;
    u.language.set(0);
    u.language.set(1);
    // The clock now stands at 129, 49 ms after the last change. The real wait that follows lets
    // the timers fire, and they must find the period not yet over.
    clock += 49;
    QTest::qWait(200);
    QCOMPARE(u.writeCount(), 0);
    // At 130 the quiet period is exactly 50 ms long, which is enough.
    clock += 1;
    QTRY_COMPARE(u.writeCount(), 1);
    // The clock stands still here, so this wait shows that the write left nothing pending behind
    // it.
    QTest::qWait(200);
    QCOMPARE(u.writeCount(), 1);
    QCOMPARE(readTestFile(env->dataFile(QStringLiteral("usrConfig.cfg"))),
             QByteArray(R"({"logLevel":0,"language":1,"theme":3})"));
}

void TstUsrConfig::languageSwitchesLocaleAtOnce()
{
    env->startTranslations();
    QLXConfig *config = env->startConfig();
    // Created after the start, so a locale change made while starting is not counted, just the two
    // switches below.
    QSignalSpy spy(Registry::locale().notifier(), &ObservableNotifier::changed);
    // No event loop runs between this and the checks: locale and translation have to change inside
    // set().
    config->usrConfig->language.set(1);
    QCOMPARE(Registry::locale().value(), QStringLiteral("en_US"));
    QCOMPARE(trKey(QStringLiteral("设置")), QStringLiteral("Settings"));
    config->usrConfig->language.set(0);
    QCOMPARE(spy.count(), 2);
    // The Chinese text is itself the key, so language 0 gives it back unchanged.
    QCOMPARE(trKey(QStringLiteral("设置")), QStringLiteral("设置"));
}

void TstUsrConfig::periodicSaveRewritesOnlyWhenOldEnough()
{
    // With a quiet period of 10 s, any write seen here comes from the periodic timer, which ticks
    // every 100 ms and needs a file age of 1 s. No setting is changed: this save rewrites for age
    // alone.
    QLXUsrConfig::timing() = {10000, 100, 1};
    QVERIFY(writeTestFile(env->dataFile(QStringLiteral("usrConfig.cfg")), R"({"theme":1})"));
    QLXConfig *config = env->startConfig();
    // The first tick comes at about 100 ms, so the write is due at about 1100 ms: none at 600 ms,
    // one within the 2 s that follow.
    auto &u = *config->usrConfig;
    // The first tick only starts the clock; the file is at least 1 s old later.
    QTest::qWait(600);
    QCOMPARE(u.writeCount(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(u.writeCount() >= 1, 2000);
    const int after = u.writeCount();
    QTest::qWait(500); // younger than 1 s again: no rewrite yet
    QCOMPARE(u.writeCount(), after);
}

void TstUsrConfig::periodicSaveComesAtTheSecondTickThoughTicksJitter_data()
{
    // When each tick of the 60 s timer arrives, in ms after it started.
    QTest::addColumn<int>("firstTick");
    QTest::addColumn<int>("secondTick");
    QTest::newRow("on time") << 60000 << 120000;
    // The ticks are 59970 ms apart, and 59960 ms in the next row. A save that demanded a full 60 s
    // between them would slip to the third tick.
    QTest::newRow("both a little early") << 59970 << 119940;
    QTest::newRow("first late, second on time") << 60040 << 120000;
}

// Drives the periodic timer by hand on a false clock, so two minutes of ticks take no real time.
void TstUsrConfig::periodicSaveComesAtTheSecondTickThoughTicksJitter()
{
    QFETCH(int, firstTick);
    QFETCH(int, secondTick);
    const QDateTime start(QDate(2024, 5, 1), QTime(10, 0));
    QDateTime clock = start;
    // The fourth value replaces the current time. The real timers, at 10 s and 60 s, are too slow
    // to add a write of their own.
    QLXUsrConfig::timing() = {10000, 60000, 60, [&clock] { return clock; }};
    QVERIFY(writeTestFile(env->dataFile(QStringLiteral("usrConfig.cfg")), R"({"theme":1})"));
    auto &u = *env->startConfig()->usrConfig;
    QTimer *periodic = nullptr;
    // The timer is found by its interval, so the 60000 has to match the timing set above and
    // differ from the quiet period.
    for (QTimer *t : u.findChildren<QTimer *>())
        if (t->interval() == 60000)
            periodic = t;
    QVERIFY(periodic && periodic->isActive());

    clock = start.addMSecs(firstTick);
    // Emits the timer's signal without waiting for it, after the clock has been moved to the
    // moment of that tick.
    QVERIFY(QMetaObject::invokeMethod(periodic, "timeout"));
    QCOMPARE(u.writeCount(), 0); // the first tick only starts the clock
    clock = start.addMSecs(secondTick);
    QVERIFY(QMetaObject::invokeMethod(periodic, "timeout"));
    QCOMPARE(u.writeCount(), 1);
}

void TstUsrConfig::exitSaveWritesPendingSettingsAndRealCfg()
{
    // Both timers are far too slow for this test, so what is on disk afterwards was written by
    // saveBeforeExit().
    QLXUsrConfig::timing() = {10000, 60000, 60};
    QLXConfig *config = env->startConfig();
    config->usrConfig->language.set(1);
    config->saveBeforeExit();
    QCOMPARE(readTestFile(env->dataFile(QStringLiteral("usrConfig.cfg"))),
             QByteArray(R"({"logLevel":0,"language":1,"theme":0})"));
    const QByteArray real = readTestFile(env->dataFile(QStringLiteral("realCfg.json")));
    QVERIFY(real.startsWith(R"({"slm":)"));
    // ojson keeps keys in the order of the file, so the list below checks the order of the
    // configurations as well as their names.
    const ojson j = ojson::parse(real.constBegin(), real.constEnd());
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    QCOMPARE(keys, (std::vector<std::string>{"slm", "oct1", "oct3", "statistics", "fft"}));
}

// Pins down the conversions that the reading rules rest on. An empty optional means "cannot be
// used", which differs from a value of 0 or false.
void TstUsrConfig::asTConversions()
{
    QCOMPARE(asT<int>(ojson(3)), std::optional<int>(3));
    QCOMPARE(asT<int>(ojson("3")), std::optional<int>(3));
    QCOMPARE(asT<int>(ojson("-12")), std::optional<int>(-12));
    // Real numbers are refused by type, not by value: 3.0 is whole and still gives no int.
    QVERIFY(!asT<int>(ojson(3.0)));
    QVERIFY(!asT<int>(ojson(true)));
    QVERIFY(!asT<int>(ojson(nullptr)));
    QVERIFY(!asT<int>(ojson("3a")));
    QCOMPARE(asT<bool>(ojson("1")), std::optional<bool>(true));
    QCOMPARE(asT<bool>(ojson("0")), std::optional<bool>(false));
    // Unlike a number, a text is not refused as a bool: one that is not recognised gives false,
    // not an empty optional.
    QCOMPARE(asT<bool>(ojson("yes")), std::optional<bool>(false));
    QCOMPARE(asT<bool>(ojson("true")), std::optional<bool>(true));
    QCOMPARE(asT<double>(ojson(50)), std::optional<double>(50.0));
    QCOMPARE(asT<double>(ojson("2.5")), std::optional<double>(2.5));
    QCOMPARE(asT<QString>(ojson(7)), std::optional<QString>(QStringLiteral("7")));
    bool reached = false;
    // An exception that got out of tryCatch() would end the test here. The second call shows that
    // the function passed in is really run.
    tryCatch([] { throw std::runtime_error("bad entry"); });
    tryCatch([&] { reached = true; });
    QVERIFY(reached);
}

void TstUsrConfig::localFileHandleIsShared()
{
    // Compares addresses: the same name must give the same object, not just an equal one.
    QCOMPARE(&QLXLocalFile::get(QStringLiteral("usrConfig.cfg")),
             &QLXLocalFile::get(QStringLiteral("usrConfig.cfg")));
    auto &f = QLXLocalFile::get(QStringLiteral("probe.txt"));
    FileIo::SaveError err;
    // The result is read on the next line without running the event loop, so the write has to be
    // finished when startTask() returns.
    const auto ok = startTask(f.write(QStringLiteral("é"), &err));
    QVERIFY2(ok->value_or(false), qPrintable(err.text));
    const auto text = startTask(f.readAsString());
    // The letter is outside ASCII, so this also checks that writing and reading use the same
    // encoding.
    QCOMPARE(text->value_or(QString()), QStringLiteral("é"));
}

// Covers a null entry, a text that is not JSON and JSON that is no object. The same store loads
// all three in turn, and each has to leave it as it was.
void TstUsrConfig::realCfgLoadSkipsNullAndBrokenFiles()
{
    QLXConfig *config = env->startConfig();
    const QString defaults = config->qlxRealGlobalSetup->toString();
    for (const QByteArray &file : {QByteArray(R"({"slm":null})"), QByteArray("not json"), QByteArray("[]")}) {
        QVERIFY(writeTestFile(env->dataFile(QStringLiteral("realCfg.json")), file));
        config->qlxRealGlobalSetup->load();
        QCOMPARE(config->qlxRealGlobalSetup->toString(), defaults);
    }
    QCOMPARE(config->qlxRealGlobalSetup->devicesAreaHeight.value(), 300.0);
}

void TstUsrConfig::realCfgRequestsInOneStepShareOneWrite()
{
    QLXConfig *config = env->startConfig();
    auto *store = config->qlxRealGlobalSetup.get();
    // Both requests start before the test returns to the event loop. Each task must finish, though
    // the file is written once.
    const auto first = startTask(store->syncToLocal());
    const auto second = startTask(store->syncToLocal());
    QTRY_VERIFY(*first && *second);
    QCOMPARE(store->writeCount(), 1);
    QVERIFY(!readTestFile(env->dataFile(QStringLiteral("realCfg.json"))).isEmpty());
}

void TstUsrConfig::realCfgEntryLoadsWholeOrStaysAtDefaults()
{
    QLXConfig *config = env->startConfig();
    auto *store = config->qlxRealGlobalSetup.get();
    const ojson defaults = store->toJson();
    const QString path = env->dataFile(QStringLiteral("realCfg.json"));
    const QString bad = path + QStringLiteral(".bad");

    // Starts from the defaults, so every configuration is present and a difference after the load
    // comes from the edits below.
    ojson file = defaults;
    file["slm"]["charts"].push_back({{"list", {"LAeq"}}});
    QVERIFY(writeTestFile(path, QByteArray::fromStdString(file.dump())));
    store->load();
    // The defaults hold one chart and the file adds a second: loading replaces the list and does
    // not append to it.
    QCOMPARE(store->slmCfg->charts.size(), 2);
    QVERIFY(!QFile::exists(bad)); // a clean load keeps no copy

    // oct1's value tiles and first chart read well, its second chart does not.
    file["oct1"]["DigitalCfg"] = {{"list", {"LCF"}}, {"chartType", 0}};
    // A list of 5 is no array. This one chart makes all of oct1 fall back, including the tiles and
    // the chart that could be read.
    file["oct1"]["charts"] = {{{"list", {"LZF"}}, {"chartType", 1}}, {{"list", 5}}};
    // ojson::array is spelled out because braces around a single element can be taken for a copy
    // of that element instead of an array holding it.
    file["fft"]["charts"] = ojson::array({{{"list", {"Leq"}}, {"chartType", 3}}});
    const QByteArray broken = QByteArray::fromStdString(file.dump());
    QVERIFY(writeTestFile(path, broken));
    store->load();
    const ojson loaded = store->toJson();
    // Had the load filled oct1 as it read, its good tiles would show up here. Its neighbours slm
    // and fft still take everything from the file.
    QCOMPARE(loaded["oct1"].dump(), defaults["oct1"].dump());
    QCOMPARE(loaded["slm"].dump(), file["slm"].dump());
    QCOMPARE(loaded["fft"].dump(), file["fft"].dump());
    // Kept right at the load: the next save writes oct1's defaults.
    QCOMPARE(readTestFile(bad), broken);
}

void TstUsrConfig::realCfgNumberThatCannotBeUsedCostsOnlyItsKey_data()
{
    QTest::addColumn<QString>("key"); // a JSON pointer into the file of the defaults
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("loaded"); // what the key holds then; null: the configuration is lost
    // A live statistics chart read from the file is a distribution chart (2) of kind ln (0).
    const QString chart = QStringLiteral("/statistics/charts/0/");
    QTest::newRow("chart type beyond the kinds") << chart + "chartType" << QByteArray("4") << QByteArray("2");
    // This is 2^32, which cut down to 32 bits would be 0, a valid chart type. The 2 expected here
    // shows that the range is checked before the number is narrowed.
    QTest::newRow("chart type beyond 32 bits")
        << chart + "chartType" << QByteArray("4294967296") << QByteArray("2");
    QTest::newRow("chart type beyond 64 bits")
        << chart + "chartType" << QByteArray("18446744073709551616") << QByteArray("2");
    QTest::newRow("chart type beyond any real")
        << chart + "chartType" << QByteArray("1e400") << QByteArray("2");
    QTest::newRow("chart type negative") << chart + "chartType" << QByteArray("-1") << QByteArray("2");
    // Must not be rounded or cut to 1, which would pass for a chart type.
    QTest::newRow("chart type a fraction") << chart + "chartType" << QByteArray("1.5") << QByteArray("2");
    QTest::newRow("distribution kind beyond the kinds")
        << chart + "qlxLnType" << QByteArray("2") << QByteArray("0");
    QTest::newRow("value tiles' chart type")
        << QStringLiteral("/oct1/DigitalCfg/chartType") << QByteArray("7") << QByteArray("0");
    QTest::newRow("record chart list's chart type")
        << QStringLiteral("/fft/HistoryCfg/list/0/chartType") << QByteArray("9") << QByteArray("0");
    // A wrong kind of value is treated more strictly than a number out of range: the whole
    // statistics configuration goes back to its defaults and the file is kept as ".bad".
    QTest::newRow("chart type of another kind than a number")
        << chart + "chartType" << QByteArray(R"("1")") << QByteArray();
}

// Puts one unusable value into a file of the defaults, loads it and checks three things: the
// configuration around the key, whether a copy was kept, and the file after the next save.
void TstUsrConfig::realCfgNumberThatCannotBeUsedCostsOnlyItsKey()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, loaded);
    QLXConfig *config = env->startConfig();
    auto *store = config->qlxRealGlobalSetup.get();
    const ojson defaults = store->toJson();
    const QString path = env->dataFile(QStringLiteral("realCfg.json"));
    const ojson::json_pointer pointer(qlxjson::toStd(key));
    // The key starts with a slash, so section 0 is empty and section 1 is the configuration's
    // name: "/oct1/DigitalCfg/chartType" gives "oct1".
    const std::string name = qlxjson::toStd(key.section(QLatin1Char('/'), 1, 1));
    // The chart that holds the key shows "LCF": it must come through.
    ojson file = defaults;
    // A sibling of the key: for "/statistics/charts/0/chartType" this is
    // "/statistics/charts/0/list". It differs from the defaults, so a chart that was thrown away
    // cannot pass for one that was kept.
    file[pointer.parent_pointer() / "list"] = {"LCF"};
    // Put in as written, also where the reader could not hold it.
    file[pointer] = "@value@";
    // The quotes are replaced together with the placeholder, so 1e400 lands in the file as a bare
    // number. Parsing it into an ojson first would already fail.
    QVERIFY(writeTestFile(path, QByteArray::fromStdString(file.dump()).replace("\"@value@\"", value)));
    store->load();
    // Starts from the file, so the changed list is expected back as well. When the configuration
    // is lost, the defaults take its place, without "LCF".
    ojson expected = file;
    if (loaded.isNull())
        expected = defaults;
    else
        expected[pointer] = ojson::parse(loaded.toStdString());
    QCOMPARE(store->toJson()[name].dump(), expected[name].dump());
    // Repairing a single key leaves no copy. The ".bad" file appears when a whole configuration is
    // dropped.
    QCOMPARE(QFile::exists(path + QStringLiteral(".bad")), loaded.isNull());
    // Written back repaired.
    QVERIFY(store->saveBeforeExit());
    QCOMPARE(readTestFile(path), store->toString().toUtf8());
}

// Runs on a QCoreApplication, which gives the timers their event loop without needing a display.
QTEST_GUILESS_MAIN(TstUsrConfig)
#include "tst_usr_config.moc"
