// Chart configurations, the live view configurations of the five apps, the
// record chart lists, and the text of "realCfg.json".

#include "cfg/qlx_real_global_setup.h"
#include "data/qlx_real_cfgs.h"
#include "support/test_env.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// The exact text a fresh setup writes, built from adjacent literals that the compiler joins into
// one. Tests compare it as a string or as bytes, so key order and the absence of spaces matter as
// much as the values. Statistics tiles default to chartType 2 while the statistics charts default
// to 0, and the slm charts carry no chartType at all.
const char kDefaults[] =
    R"({"slm":{"DigitalCfg":{"list":["LAF"]},"charts":[{"list":["LAF"]}],"slmHistoryCfg":{"list":[{"list":["LAF"]}]}},)"
    R"("oct1":{"DigitalCfg":{"list":["LAF"],"chartType":0},"charts":[{"list":["LAF"],"chartType":0}],)"
    R"("octHistoryCfg":{"list":[{"list":["LAF"],"chartType":0}]}},)"
    R"("oct3":{"DigitalCfg":{"list":["LAF"],"chartType":0},"charts":[{"list":["LAF"],"chartType":0}],)"
    R"("octHistoryCfg":{"list":[{"list":["LAF"],"chartType":0}]}},)"
    R"("statistics":{"DigitalCfg":{"list":["LAF"],"chartType":2,"qlxLnType":0},)"
    R"("charts":[{"list":["LAF"],"chartType":0,"qlxLnType":0}],)"
    R"("HistoryCfg":{"list":[{"list":["LAF"],"chartType":0,"qlxLnType":0}]}},)"
    R"("fft":{"DigitalCfg":{"list":["LAF"],"chartType":0},"charts":[{"list":["LAF"],"chartType":0}],)"
    R"("HistoryCfg":{"list":[{"list":["LAF"],"chartType":0}]}}})";

ojson j(const char *text)
{
    return ojson::parse(text);
}

// Adds one chart to a fresh list; gives the new chart as the list's watchers
// saw it when the list announced it, and as it stands after the add.
using AddProbe = std::function<std::pair<std::string, std::string>()>;

// Builds a probe for one configuration type. The list arrives as a member pointer, so the same
// code serves the live charts and the charts of a record. The returned lambda captures its
// arguments by value, because it runs long after the data function that made it has returned.
template <class Cfg> AddProbe probe(QLXChartList Cfg::*list, std::function<void(Cfg &)> add)
{
    return [list, add] {
        // Created inside the lambda, so each run starts from the default charts of a new
        // configuration.
        Cfg cfg;
        QLXChartList &charts = cfg.*list;
        std::string seen;
        QObject context;
        // The slot runs during the add, so seen holds the chart as it was at the moment of the
        // announcement. If the list announces more than once, the last state wins; if it stays
        // silent, seen remains empty and the later comparison fails. The context is declared after
        // the objects the slot refers to, so it is destroyed first and takes the connection with
        // it.
        QObject::connect(charts.notifier(), &ObservableNotifier::changed, &context,
                         [&] { seen = charts.at(charts.size() - 1)->toJson().dump(); });
        add(cfg);
        return std::make_pair(seen, charts.at(charts.size() - 1)->toJson().dump());
    };
}

// The octave configuration has no default constructor.
struct Oct3Cfg : QLXOctCfg
{
    // probe() declares its configuration without arguments, so the application key has to be fixed
    // here. The chart list and addChart are inherited unchanged.
    Oct3Cfg() : QLXOctCfg(QStringLiteral("oct3")) {}
};
} // namespace
// Lets a test data column carry a probe. The macro has to stand outside the unnamed namespace, and
// it takes the alias because the comma inside the full type would split the macro argument.
Q_DECLARE_METATYPE(AddProbe)

class TstChartCfgs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaultsText();
    void freshAppWritesTheDefaults();
    void chartJsonKeysAndImageNeverSaved();
    void chartLoadKeepsMissingOrNullEnums();
    // Qt Test pairs a slot ending in _data with the slot of the same name and runs that slot once
    // for each row.
    void chartLoadRejects_data();
    void chartLoadRejects();
    void chartLoadGivesANumberItCannotUseItsDefault_data();
    void chartLoadGivesANumberItCannotUseItsDefault();
    void emptyStoredListsKeepDefaults();
    void chartElementDefaultsByApp();
    void slmRequiresAllThreeKeys();
    void failingElementLeavesItsDefaultChart();
    void fileWithOnlyFftAndNullSlm();
    void brokenEntryLeavesOthersLoaded();
    void loadedStoreSavesWhatItRead();
    void addAndDeleteCharts();
    void addedChartIsWholeWhenAnnounced_data();
    void addedChartIsWholeWhenAnnounced();
    void fftAddChartKeys();
    void recordListLoadNotifiesOnce();
    void statisticsRecordChartTitles();
};

void TstChartCfgs::defaultsText()
{
    // No load and no test environment here: the text must come from the constructor alone.
    QLXRealGlobalSetup setup;
    QCOMPARE(setup.toString(), QString::fromUtf8(kDefaults));
    QCOMPARE(setup.devicesAreaHeight.value(), 300.0);
    QCOMPARE(setup.configs.size(), size_t(5));
}

void TstChartCfgs::freshAppWritesTheDefaults()
{
    TestEnv env;
    QLXRealGlobalSetup setup;
    // Not before the load: the defaults would replace the user's file.
    QVERIFY(!setup.writeNow());
    // A refused write must not leave even an empty file behind.
    QVERIFY(!QFile::exists(env.dataFile("realCfg.json")));
    // There is no file to read, yet the load still counts as done, and from here on writing is
    // allowed.
    setup.load();
    QVERIFY(setup.writeNow());
    QCOMPARE(readTestFile(env.dataFile("realCfg.json")), QByteArray(kDefaults));
}

void TstChartCfgs::chartJsonKeysAndImageNeverSaved()
{
    // Line and sl both differ from what the constructor picks when given only a list, so the
    // expected text shows the stored values rather than defaults.
    QLXStatisticsChartCfg st(QStringList{"LAF", "LAeq"}, QLXChartType::line, QLXLnType::sl);
    // The length is given so that exactly four bytes are taken. The hex escape ends before the P,
    // which is not a hex digit. Image and page number are filled so that their absence from the
    // JSON below means something.
    st.imageBytes = QByteArray("\x89PNG", 4);
    st.pageNum.set(3);
    // The enums are written as their index: line is 0 and sl is 1, and further down fft is 3 and
    // bar is 1.
    QCOMPARE(st.toJson().dump(), std::string(R"({"list":["LAF","LAeq"],"chartType":0,"qlxLnType":1})"));
    QLXFFTChartCfg fft(QStringList{"Lp"}, QLXChartType::fft);
    QCOMPARE(fft.toJson().dump(), std::string(R"({"list":["Lp"],"chartType":3})"));
    // An empty list is still written as [], since loading refuses a chart without the key.
    QLXOctChartCfg oct(QStringList{}, QLXChartType::bar);
    QCOMPARE(oct.toJson().dump(), std::string(R"({"list":[],"chartType":1})"));

    // An empty list is valid input and replaces the two stored keys. Loading also takes the page
    // number back from 3 to 0.
    st.load(j(R"({"list": []})"));
    QVERIFY(st.listContent.isEmpty());
    QCOMPARE(st.pageNum.value(), 0);
}

void TstChartCfgs::chartLoadKeepsMissingOrNullEnums()
{
    // Starts from line and sl because a chart built from a list alone has stepArea and ln. If
    // these two survive a load, the current value was kept and not reset to the type's default.
    QLXStatisticsChartCfg st(QStringList{"X"}, QLXChartType::line, QLXLnType::sl);
    st.load(j(R"({"list": ["LAF"]})"));
    QCOMPARE(st.listContent, QStringList{"LAF"});
    QCOMPARE(st.chartType, QLXChartType::line);
    QCOMPARE(st.qlxLnType, QLXLnType::sl);
    // Null behaves like a missing key, so line stays, while the 0 next to it is taken and turns sl
    // into ln.
    st.load(j(R"({"list": ["LAS"], "chartType": null, "qlxLnType": 0})"));
    QCOMPARE(st.chartType, QLXChartType::line);
    QCOMPARE(st.qlxLnType, QLXLnType::ln);

    QLXOctChartCfg oct;
    oct.load(j(R"({"list": ["LAF", "LZeq"], "chartType": 1})"));
    QCOMPARE(oct.chartType, QLXChartType::bar);
    QCOMPARE(oct.listContent, (QStringList{"LAF", "LZeq"}));
}

void TstChartCfgs::chartLoadRejects_data()
{
    // Each row has to be refused as a whole. Rows with an empty list would wipe the existing keys
    // if the list were stored before the enums are checked.
    QTest::addColumn<QString>("json");
    QTest::newRow("not an object") << R"(["LAF"])";
    QTest::newRow("no list") << R"({"chartType": 0})";
    QTest::newRow("list null") << R"({"list": null})";
    QTest::newRow("list not array") << R"({"list": "LAF"})";
    QTest::newRow("list with number") << R"({"list": ["LAF", 3]})";
    // A digit in quotes is text and is refused, unlike a number out of range, which falls back to
    // a default.
    QTest::newRow("chartType text") << R"({"list": [], "chartType": "1"})";
    QTest::newRow("chartType true") << R"({"list": [], "chartType": true})";
    // The one row that mentions qlxLnType; chartLoadRejects() looks for that word to leave the
    // octave chart out.
    QTest::newRow("qlxLnType a list") << R"({"list": [], "qlxLnType": [1]})";
}

void TstChartCfgs::chartLoadGivesANumberItCannotUseItsDefault_data()
{
    QTest::addColumn<QString>("json");
    // The value equals the index of bar, but a real number is not accepted as an index.
    QTest::newRow("chartType real") << R"({"list": ["LCF"], "chartType": 1.0, "qlxLnType": 1})";
    QTest::newRow("chartType 4") << R"({"list": ["LCF"], "chartType": 4, "qlxLnType": 1})";
    QTest::newRow("chartType -1") << R"({"list": ["LCF"], "chartType": -1, "qlxLnType": 1})";
    // This is 2 to the power of 64, one more than an unsigned 64-bit integer can hold.
    QTest::newRow("chartType beyond 64 bits")
        << R"({"list": ["LCF"], "chartType": 18446744073709551616, "qlxLnType": 1})";
    QTest::newRow("qlxLnType 2") << R"({"list": ["LCF"], "chartType": 1, "qlxLnType": 2})";
    // This is 2 to the power of 32 plus 1. Cut down to 32 bits it would become 1 and pass for sl,
    // so the range check has to come before any narrowing.
    QTest::newRow("qlxLnType beyond 32 bits")
        << R"({"list": ["LCF"], "chartType": 1, "qlxLnType": 4294967297})";
}

void TstChartCfgs::chartLoadGivesANumberItCannotUseItsDefault()
{
    QFETCH(QString, json);
    // Built from a list alone, so the chart starts as stepArea and ln, the values an unusable
    // number must leave in place.
    QLXStatisticsChartCfg st(QStringList{"KEEP"});
    st.load(ojson::parse(json.toStdString()));
    // The other keys as stored, the unusable one as it was.
    const bool badType = !json.contains(R"("chartType": 1,)");
    // The search text for badType ends in a comma, so "chartType": 1.0 does not match it and
    // counts as a bad type.
    QCOMPARE(st.listContent, QStringList{"LCF"});
    // With a bad chartType the type stays stepArea and the stored 1 gives sl. In the other rows
    // chartType 1 gives bar and the bad qlxLnType leaves ln.
    QCOMPARE(st.chartType, badType ? QLXChartType::stepArea : QLXChartType::bar);
    QCOMPARE(st.qlxLnType, badType ? QLXLnType::sl : QLXLnType::ln);
}

void TstChartCfgs::chartLoadRejects()
{
    QFETCH(QString, json);
    // Parsed outside the exception check, so that a mistake in the test's own JSON cannot pass for
    // the expected refusal.
    const ojson v = ojson::parse(json.toStdString());
    QLXStatisticsChartCfg st(QStringList{"KEEP"});
    QVERIFY_THROWS_EXCEPTION(std::exception, st.load(v));
    // A refused load leaves the chart as it was, including fields that were readable.
    QCOMPARE(st.listContent, QStringList{"KEEP"});
    QCOMPARE(st.chartType, QLXChartType::stepArea);
    QCOMPARE(st.qlxLnType, QLXLnType::ln);
    // The octave chart writes no qlxLnType, so a bad value under that key is no reason for it to
    // throw.
    if (!json.contains("qlxLnType")) {
        QLXOctChartCfg oct(QStringList{"KEEP"});
        QVERIFY_THROWS_EXCEPTION(std::exception, oct.load(v));
        QCOMPARE(oct.listContent, QStringList{"KEEP"});
    }
}

void TstChartCfgs::emptyStoredListsKeepDefaults()
{
    QLXSlmCfg slm;
    // An empty stored list leaves the default chart in place, while the tiles in the same object
    // are still replaced.
    slm.loadJson(j(R"({"DigitalCfg": {"list": ["LAeq"]}, "charts": [], "slmHistoryCfg": {"list": []}})"));
    QCOMPARE(slm.charts.size(), 1);
    QCOMPARE(slm.getChartCfg(0)->listContent, QStringList{"LAF"});
    QCOMPARE(slm.slmHistoryCfg->list.size(), 1);
    QCOMPARE(slm.digitalCfg->listContent, QStringList{"LAeq"});

    QLXStatisticsHistoryCfg rec;
    // Removing the default chart first shows that an empty stored list keeps what is there, here
    // nothing, and does not bring the default back.
    rec.deleteChart(0);
    QCOMPARE(rec.list.size(), 0);
    rec.load(j(R"({"list": []})"));
    QCOMPARE(rec.list.size(), 0);
    // A list with entries does replace the content, even when the list was empty before.
    rec.load(j(R"({"list": [{"list": ["LAF"]}, {"list": ["LCF"], "chartType": 2, "qlxLnType": 1}]})"));
    QCOMPARE(rec.list.size(), 2);
    QCOMPARE(rec.getChartCfg(1)->qlxLnType, QLXLnType::sl);
}

void TstChartCfgs::chartElementDefaultsByApp()
{
    // The same element is a distribution chart in the live view and a
    // level-time chart in a record's list.
    QLXStatisticsCfg st;
    QCOMPARE(st.charts.size(), 1);
    // The chart a new configuration starts with is a line chart. A stored live element without
    // chartType becomes stepArea instead, as the load below shows.
    QCOMPARE(qlxcharts::chartAt<QLXStatisticsChartCfg>(st.charts, 0)->chartType, QLXChartType::line);
    st.loadJson(j(R"({"charts": [{"list": ["LAF"]}], "HistoryCfg": {"list": [{"list": ["LAS"]}]}})"));
    auto live = qlxcharts::chartAt<QLXStatisticsChartCfg>(st.charts, 0);
    QCOMPARE(live->chartType, QLXChartType::stepArea);
    QCOMPARE(live->qlxLnType, QLXLnType::ln);
    QCOMPARE(st.historyCfg->getChartCfg(0)->chartType, QLXChartType::line);
    QCOMPARE(st.historyCfg->getChartCfg(0)->listContent, QStringList{"LAS"});
    // DigitalCfg is missing from the JSON, so the tiles keep their own default.
    QCOMPARE(st.qlxDigitalCfg->chartType, QLXChartType::stepArea);

    QLXFFTCfg fft;
    fft.loadJson(j(R"({"charts": [{"list": ["Leq", "LMax"]}, {"list": ["Lp"], "chartType": 3}]})"));
    QCOMPARE(fft.charts.size(), 2);
    QCOMPARE(fft.getChartCfg(0)->chartType, QLXChartType::line);
    QCOMPARE(fft.getChartCfg(0)->listContent, (QStringList{"Leq", "LMax"}));
    QCOMPARE(fft.getChartCfg(1)->chartType, QLXChartType::fft);
    QCOMPARE(fft.historyCfg->list.size(), 1); // key missing: left as it was

    QLXOctCfg oct(QStringLiteral("oct3"));
    // A null chartType falls back to line just as a missing one does.
    oct.loadJson(j(R"({"charts": [{"list": ["LAF"], "chartType": null}, {"list": [], "chartType": 1}]})"));
    QCOMPARE(oct.getChartCfg(0)->chartType, QLXChartType::line);
    QCOMPARE(oct.getChartCfg(1)->chartType, QLXChartType::bar);
    QCOMPARE(oct.qlxOctDigitalCfg->listContent, QStringList{"LAF"});
}

void TstChartCfgs::slmRequiresAllThreeKeys()
{
    QLXSlmCfg slm;
    // slmHistoryCfg is missing, which makes the load throw before it gets to the charts, although
    // those are present and valid.
    QVERIFY_THROWS_EXCEPTION(
        std::exception,
        slm.loadJson(j(R"({"DigitalCfg": {"list": ["LAeq"]}, "charts": [{"list": ["X"]}]})")));
    // Read before the failure: the tiles; not reached: the charts.
    QCOMPARE(slm.digitalCfg->listContent, QStringList{"LAeq"});
    QCOMPARE(slm.getChartCfg(0)->listContent, QStringList{"LAF"});

    // The octave configuration accepts missing keys but not a null, an object in place of an
    // array, or an array as the root.
    QLXOctCfg oct(QStringLiteral("oct1"));
    QVERIFY_THROWS_EXCEPTION(std::exception, oct.loadJson(j(R"({"DigitalCfg": null})")));
    QVERIFY_THROWS_EXCEPTION(std::exception, oct.loadJson(j(R"({"charts": {}})")));
    QVERIFY_THROWS_EXCEPTION(std::exception, oct.loadJson(j(R"([])")));
    // None of the three refused loads may have changed anything, so the result equals a new
    // configuration.
    QCOMPARE(oct.toJson(), QLXOctCfg(QStringLiteral("oct1")).toJson());
}

void TstChartCfgs::failingElementLeavesItsDefaultChart()
{
    QLXFFTCfg fft;
    QSignalSpy spy(fft.charts.notifier(), &ObservableNotifier::changed);
    // The first element is valid, the number 5 throws, and the third element is not reached.
    QVERIFY_THROWS_EXCEPTION(
        std::exception,
        fft.loadJson(j(R"({"charts": [{"list": ["Leq"], "chartType": 3}, 5, {"list": []}]})")));
    // One chart for the element that loaded and one default chart for the element that failed; its
    // Lp and line are checked below.
    QCOMPARE(fft.charts.size(), 2);
    QCOMPARE(fft.getChartCfg(0)->listContent, QStringList{"Leq"});
    QCOMPARE(fft.getChartCfg(1)->listContent, QStringList{"Lp"});
    QCOMPARE(fft.getChartCfg(1)->chartType, QLXChartType::line);
    // The list announces its new content once, even though the load ends in an exception.
    QCOMPARE(spy.count(), 1);

    QLXOctHistoryCfg rec;
    // The element has no list and throws, which leaves one default chart with LAF. The next two
    // loads fail earlier, on a missing list and on one that is no array.
    QVERIFY_THROWS_EXCEPTION(std::exception, rec.load(j(R"({"list": [{"chartType": 1}]})")));
    QCOMPARE(rec.list.size(), 1);
    QCOMPARE(rec.getChartCfg(0)->listContent, QStringList{"LAF"});
    QVERIFY_THROWS_EXCEPTION(std::exception, rec.load(j(R"({"charts": []})")));
    QVERIFY_THROWS_EXCEPTION(std::exception, rec.load(j(R"({"list": {}})")));
}

void TstChartCfgs::fileWithOnlyFftAndNullSlm()
{
    TestEnv env;
    // A null entry and an unknown key are both passed over, and the fft entry behind them is still
    // read.
    QVERIFY(writeTestFile(
        env.dataFile("realCfg.json"),
        R"({"slm": null, "other": 1, "fft": {"DigitalCfg": {"list": ["Leq"], "chartType": 3}}})"));
    QLXRealGlobalSetup setup;
    setup.load();
    QCOMPARE(setup.fftCfg->qlxDigitalCfg->listContent, QStringList{"Leq"});
    QCOMPARE(setup.fftCfg->qlxDigitalCfg->chartType, QLXChartType::fft);
    QLXRealGlobalSetup defaults;
    // The fft configuration is the last of the five, so indexes 0 to 3 cover the other four, which
    // must equal those of a setup that loaded nothing.
    for (size_t i = 0; i < 4; ++i)
        QCOMPARE(setup.configs[i]->toJson(), defaults.configs[i]->toJson());
}

void TstChartCfgs::brokenEntryLeavesOthersLoaded()
{
    // A broken "oct1" must not stop "oct3" and later entries from loading, so
    // the next save keeps the user's other layouts.
    TestEnv env;
    // Two entries are broken: oct1 has text as the chartType of its second chart, after a first
    // chart that is valid, and statistics is a string. The other three are good.
    QVERIFY(writeTestFile(env.dataFile("realCfg.json"),
                          R"({"slm": {"DigitalCfg": {"list": ["LAeq"]}, "charts": [{"list": ["LCF"]}],)"
                          R"( "slmHistoryCfg": {"list": []}},)"
                          R"( "oct1": {"charts": [{"list": ["A"]}, {"list": ["B"], "chartType": "bar"}]},)"
                          R"( "oct3": {"charts": [{"list": ["LZF"], "chartType": 1}]},)"
                          R"( "statistics": "broken",)"
                          R"( "fft": {"charts": [{"list": ["LMin"], "chartType": 3}]}})"));
    QLXRealGlobalSetup setup;
    setup.load();
    QCOMPARE(setup.slmCfg->getChartCfg(0)->listContent, QStringList{"LCF"});
    // Loaded whole or not at all: nothing of what was read before the failure.
    QCOMPARE(setup.oct1Cfg->toJson(), QLXOctCfg(QStringLiteral("oct1")).toJson());
    QCOMPARE(setup.oct3Cfg->getChartCfg(0)->chartType, QLXChartType::bar);
    QCOMPARE(setup.statisticsCfg->toJson(), QLXStatisticsCfg().toJson());
    QCOMPARE(setup.fftCfg->getChartCfg(0)->listContent, QStringList{"LMin"});
}

void TstChartCfgs::loadedStoreSavesWhatItRead()
{
    TestEnv env;
    QByteArray text = kDefaults;
    // The search text includes the oct3 key, because oct1 holds the same tiles and must stay as it
    // is.
    text.replace(R"("oct3":{"DigitalCfg":{"list":["LAF"],"chartType":0})",
                 R"("oct3":{"DigitalCfg":{"list":["LAF","LZeq"],"chartType":1})");
    // Makes sure the replacement found its place; otherwise the test would only repeat the
    // defaults.
    QVERIFY(text != kDefaults);
    QVERIFY(writeTestFile(env.dataFile("realCfg.json"), text));
    QLXRealGlobalSetup setup;
    setup.load();
    QVERIFY(setup.writeNow());
    // The comparison is byte for byte, so the edited value must survive and nothing may be
    // reordered or reformatted.
    QCOMPARE(readTestFile(env.dataFile("realCfg.json")), text);
}

void TstChartCfgs::addAndDeleteCharts()
{
    QLXOctCfg oct(QStringLiteral("oct1"));
    QSignalSpy spy(oct.charts.notifier(), &ObservableNotifier::changed);
    auto bar = oct.addChart(QLXChartType::bar);
    QCOMPARE(oct.charts.size(), 2);
    QCOMPARE(oct.getChartCfg(1), bar);
    QCOMPARE(bar->listContent, QStringList{"LAF"});
    QVERIFY(!oct.getChartCfg(-1));
    QVERIFY(!oct.getChartCfg(2));
    // An index outside the list is ignored: the size stays 2 and the spy still shows just the add.
    oct.deleteChart(-1);
    oct.deleteChart(2);
    QCOMPARE(oct.charts.size(), 2);
    QCOMPARE(spy.count(), 1);
    oct.deleteChart(0);
    QCOMPARE(oct.charts.size(), 1);
    // Deleting index 0 moves the added chart from 1 to 0, and it is still the same object.
    QCOMPARE(oct.getChartCfg(0), bar);
    QCOMPARE(spy.count(), 2);

    QLXStatisticsCfg st;
    auto dist = st.add();
    QCOMPARE(dist->chartType, QLXChartType::stepArea);
    auto sl = st.addChart(QLXChartType::stepArea, QLXLnType::sl);
    QCOMPARE(sl->qlxLnType, QLXLnType::sl);
    QCOMPARE(st.charts.size(), 3);

    QLXSlmCfg slm;
    // The returned chart is the one in the list, so a change made through it shows up in the JSON.
    slm.add()->listContent.append("LAeq");
    QCOMPARE(slm.toJson()["charts"].dump(), std::string(R"([{"list":["LAF"]},{"list":["LAF","LAeq"]}])"));

    QLXSLMHistoryCfg rec;
    QSignalSpy recSpy(rec.list.notifier(), &ObservableNotifier::changed);
    rec.add();
    rec.deleteChart(5);
    QCOMPARE(rec.list.size(), 2);
    rec.deleteChart(1);
    QCOMPARE(rec.list.size(), 1);
    // One notice for the add and one for deleting index 1. The call with index 5 gives none.
    QCOMPARE(recSpy.count(), 2);
    QVERIFY(!rec.getChartCfg(1));
    QCOMPARE(rec.toString(), QStringLiteral(R"({"list":[{"list":["LAF"]}]})"));
}

void TstChartCfgs::addedChartIsWholeWhenAnnounced_data()
{
    // The configuration type is named in each row because the lists belong to base classes. A
    // member pointer of the base converts to one of the derived type, and the lambda can then call
    // that type's own addChart.
    QTest::addColumn<AddProbe>("add");
    QTest::newRow("live band chart") << probe<Oct3Cfg>(&QLXRealCfg::charts,
                                                       [](Oct3Cfg &c) { c.addChart(QLXChartType::bar); });
    QTest::newRow("record band chart") << probe<QLXOctHistoryCfg>(
        &QLXHistoryCfg::list, [](QLXOctHistoryCfg &c) { c.addChart(QLXChartType::bar); });
    QTest::newRow("live SPL distribution") << probe<QLXStatisticsCfg>(
        &QLXRealCfg::charts, [](QLXStatisticsCfg &c) { c.addChart(QLXChartType::stepArea, QLXLnType::sl); });
    QTest::newRow("live statistics level-time") << probe<QLXStatisticsCfg>(
        &QLXRealCfg::charts, [](QLXStatisticsCfg &c) { c.addChart(QLXChartType::line, QLXLnType::ln); });
    QTest::newRow("record SPL distribution")
        << probe<QLXStatisticsHistoryCfg>(&QLXHistoryCfg::list, [](QLXStatisticsHistoryCfg &c) {
               c.addChart(QLXChartType::stepArea, QLXLnType::sl);
           });
    QTest::newRow("live spectrum") << probe<QLXFFTCfg>(&QLXRealCfg::charts,
                                                       [](QLXFFTCfg &c) { c.addChart(QLXChartType::fft); });
    QTest::newRow("record spectrum") << probe<QLXFFTHistoryCfg>(
        &QLXHistoryCfg::list, [](QLXFFTHistoryCfg &c) { c.addChart(QLXChartType::fft); });
}

void TstChartCfgs::addedChartIsWholeWhenAnnounced()
{
    QFETCH(AddProbe, add);
    // The two texts differ if addChart sets the type or the keys after the chart is already in the
    // list, which would let watchers draw a half-filled chart.
    const auto [seen, after] = add();
    QCOMPARE(QString::fromStdString(seen), QString::fromStdString(after));
}

void TstChartCfgs::fftAddChartKeys()
{
    QLXFFTCfg fft;
    auto spectrum = fft.addChart(QLXChartType::fft);
    // A spectrum chart starts with Lp and a line chart with LAF, so the keys depend on the type
    // that is asked for.
    QCOMPARE(spectrum->listContent, QStringList{"Lp"});
    QCOMPARE(spectrum->chartType, QLXChartType::fft);
    QCOMPARE(fft.addChart(QLXChartType::line)->listContent, QStringList{"LAF"});
    QLXFFTHistoryCfg rec;
    QCOMPARE(rec.addChart(QLXChartType::fft)->listContent, QStringList{"Lp"});
    QCOMPARE(rec.getChartCfg(0)->listContent, QStringList{"LAF"});
}

void TstChartCfgs::recordListLoadNotifiesOnce()
{
    QLXOctHistoryCfg rec;
    QSignalSpy spy(rec.list.notifier(), &ObservableNotifier::changed);
    rec.load(j(R"({"list": [{"list": ["LAF"], "chartType": 1}, {"list": ["LCF"]}]})"));
    // Two elements are loaded but announced together, so watchers do not see a half-loaded list.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(rec.list.size(), 2);
    QCOMPARE(rec.getChartCfg(0)->chartType, QLXChartType::bar);
    QCOMPARE(rec.getChartCfg(1)->chartType, QLXChartType::line);
    // Nothing is replaced by an empty list, so there is no second notice.
    rec.load(j(R"({"list": []})"));
    QCOMPARE(spy.count(), 1);
}

void TstChartCfgs::statisticsRecordChartTitles()
{
    TestEnv env;
    // The titles checked below are translated texts, so configuration and translations are started
    // before the first one is asked for.
    env.startConfig();
    env.startTranslations();
    QLXStatisticsHistoryCfg rec;
    QCOMPARE(rec.getChartTitle(0), QString()); // the default chart is a level-time chart
    auto dist = rec.addChart(QLXChartType::stepArea);
    QCOMPARE(dist->qlxLnType, QLXLnType::ln);
    QCOMPARE(rec.getChartTitle(1), QStringLiteral("LN分布"));
    // The title is worked out on each call from the chart's current fields, so a plain assignment
    // is enough to change it.
    dist->qlxLnType = QLXLnType::sl;
    QCOMPARE(rec.getChartTitle(1), QStringLiteral("声压级分布"));
    QCOMPARE(rec.getChartTitle(7), QString());
    // The first delete moves the added chart to index 0 and the second removes it, so the last
    // title is asked of an empty list.
    rec.deleteChart(0);
    rec.deleteChart(0);
    QCOMPARE(rec.getChartTitle(0), QString());
}

// Runs the slots without a GUI application. The moc file is included because a class with Q_OBJECT
// is defined in this source file.
QTEST_GUILESS_MAIN(TstChartCfgs)
#include "tst_chart_cfgs.moc"
