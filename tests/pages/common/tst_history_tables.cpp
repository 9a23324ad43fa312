// The value tables of the history record page and the octave band table,
// over generated records: key sets per kind, values at the window end
// (gaps, keys without a column), the band labels and the 1/3-octave pages.
#include "../../utils/kit_test_util.h"

#include "data/cfg/qlx_oct_chart_cfg.h"
#include "data/fft/qlx_fft_history_data.h"
#include "data/octave/qlx_oct_history_data.h"
#include "data/slm/qlx_slm_history_data.h"
#include "data/statistics/qlx_statistics_history_data.h"
#include "pages/common/qlx_history_table_cell.h"
#include "pages/common/qlx_history_table_view.h"
#include "pages/common/qlx_oct_history_table_view.h"
#include "pages/common/qlx_statistics_history_table_view.h"
#include "platform/registry.h"
#include "support/record_generator.h"
#include "support/test_env.h"
#include "utils/qlx_functions.h"

#include <QLabel>

// Checks the text shown by the history tables against values recomputed from the same RecordSpec
// that generated the record file. Each case writes a file, loads it through the matching data
// class, builds a table on it and reads the texts back. Changes to the window stop or the page are
// then made on the live objects, so the tables must follow them. Every test function and every
// data row gets its own TestEnv.
class TstHistoryTables : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { env = std::make_unique<TestEnv>(), env->startTranslations(); }
    void cleanup()
    {
        // The registry is reset while the environment still exists; the environment goes last.
        Registry::reset();
        env.reset();
    }

    void levelTable_data();
    void levelTable();
    void levelTableFollowsTheWindowEnd();
    void statisticsTable();
    void bandLabels_data();
    void bandLabels();
    void octave3Pages();
    void octave1AllBands();

private:
    // R must be the data class that fits spec.app. Returns null when the file can't be written or
    // loaded, so callers check the result before use. The path depends only on app and seed: two
    // specs in one test that share both would use the same file.
    template <class R> std::shared_ptr<R> load(const RecordSpec &spec)
    {
        const QString path =
            env->dataDir() + QStringLiteral("/r%1_%2.tsv").arg(qlxapp::index(spec.app)).arg(spec.seed);
        if (!RecordGenerator::write(path, spec))
            return nullptr;
        auto r = std::make_shared<R>(QStringLiteral("r"), spec.sn, path, spec.app);
        return r->loadFile(path) ? r : nullptr;
    }
    // Builds the expected text from the generator, not from the loaded record, so an error in
    // loading can't hide itself. indexOf gives -1 for a key without a column, which becomes an
    // empty string.
    static QString valueAt(const RecordSpec &spec, int row, const QString &key)
    {
        const int col = int(RecordGenerator::header(spec).indexOf(key));
        return col < 0 ? QString() : QLXFunctions::formatFixed1(RecordGenerator::cellValue(spec, row, col));
    }
    // The row number counts the table's direct child widgets, header and value rows alike. The
    // cell search inside that row is recursive. The row must exist, as at() doesn't tolerate an
    // index out of range.
    static QStringList headTexts(QWidget *table, int row)
    {
        QStringList out;
        const auto rows = table->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        for (auto *c : rows.at(row)->findChildren<QLXHistoryTableCell *>())
            out << c->text();
        return out;
    }

    std::unique_ptr<TestEnv> env;
};

void TstHistoryTables::levelTable_data()
{
    QTest::addColumn<int>("app");
    // Number of keys in each of the three lists, so slm has 3 * 8 = 24 values and the other kinds
    // 3 * 6 = 18.
    QTest::addColumn<int>("columns");
    QTest::newRow("slm") << int(QLXAppType::slm) << 8;
    QTest::newRow("fft") << int(QLXAppType::fft) << 6;
    QTest::newRow("oct1") << int(QLXAppType::oct1) << 6;
    QTest::newRow("oct3") << int(QLXAppType::oct3) << 6;
}

void TstHistoryTables::levelTable()
{
    QFETCH(int, app);
    QFETCH(int, columns);
    RecordSpec spec;
    spec.app = QLXAppType(app);
    spec.rows = 6;
    std::shared_ptr<QLXHistoryData> rec;
    if (spec.app == QLXAppType::slm)
        rec = load<QLXSLMHistoryData>(spec);
    else if (spec.app == QLXAppType::fft)
        rec = load<QLXFFTHistoryData>(spec);
    else
        rec = load<QLXOctHistoryData>(spec);
    QVERIFY(rec);
    auto *w = QLXHistoryTableView::create(spec.app, rec);
    auto *table = qobject_cast<QLXHistoryTableView *>(w);
    QVERIFY(table);
    std::unique_ptr<QWidget> owner(w);
    // Three key lists, each with a header row and a value row, 40 pixels high. The header of list
    // l is therefore child 2 * l, which is why the LZeq list is read at row 4 below.
    QCOMPARE(table->height(), 6 * 40);
    QStringList head = headTexts(table, 0);
    QCOMPARE(head.size(), columns);
    QCOMPARE(head.first(), QStringLiteral("LAeq"));
    QCOMPARE(headTexts(table, 4).first(), QStringLiteral("LZeq"));
    const QStringList values = table->valueTexts();
    QCOMPARE(values.size(), 3 * columns);
    // At the window end: the last row's values; a key without a column stays empty.
    const auto lists = QLXHistoryTableView::keyLists(*rec);
    // The values come as one flat list, key list after key list. Row 5 is the last of the six
    // generated rows, where the window ends after loading.
    for (int l = 0; l < 3; ++l)
        for (int i = 0; i < columns; ++i)
            QCOMPARE(values[l * columns + i], valueAt(spec, 5, lists[l][i]));
    // Index 14 is the seventh key of the second list. The literal check pins the empty text
    // independently of valueAt.
    if (spec.app == QLXAppType::slm)
        QCOMPARE(values[8 + 6], QString()); // "LCIMax" has no column in these files
}

void TstHistoryTables::levelTableFollowsTheWindowEnd()
{
    RecordSpec spec;
    spec.rows = 8;
    spec.pauses = {{4, 3}};
    auto rec = load<QLXSLMHistoryData>(spec);
    QVERIFY(rec);
    QLXHistoryTableView table(rec);
    const auto at = QLXHistoryData::parseTime(RecordGenerator::rowTimeText(spec, 3));
    QVERIFY(at);
    // Two seconds after row 3 lies in the pause, where no row exists. A key with a column then
    // reads NaN, while a key without one stays empty.
    setWindowStop(*rec, at->addSecs(2).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    QStringList values = table.valueTexts();
    for (int i = 0; i < values.size(); ++i) {
        // Undoes the flat index with 8 keys per list: i = 14 gives list 1, key 6.
        const QString key = QLXHistoryTableView::keyLists(*rec)[i / 8][i % 8];
        QCOMPARE(values[i], RecordGenerator::header(spec).contains(key) ? QStringLiteral("NaN") : QString());
    }
    // Moving the stop back onto a real row must bring values back in the same table, so the NaN
    // state may not stick.
    setWindowStop(*rec, RecordGenerator::rowTimeText(spec, 2));
    QCOMPARE(table.valueTexts().first(), valueAt(spec, 2, QStringLiteral("LAeq")));
}

void TstHistoryTables::statisticsTable()
{
    RecordSpec spec;
    spec.app = QLXAppType::statistic;
    spec.rows = 4;
    auto rec = load<QLXStatisticsHistoryData>(spec);
    QVERIFY(rec);
    std::unique_ptr<QWidget> w(QLXHistoryTableView::create(QLXAppType::statistic, rec));
    auto *table = qobject_cast<QLXStatisticsHistoryTableView *>(w.get());
    QVERIFY(table);
    QCOMPARE(table->height(), 400);
    QCOMPARE(headTexts(table, 0), QLXStatisticsHistoryData::getHistoryLn());
    QCOMPARE(headTexts(table, 2), QLXStatisticsHistoryData::getHistorySD());
    const QStringList values = table->valueTexts();
    QCOMPARE(values.size(), 40);
    // Row 3 is the last of the four. The first and last of the 40 values pin both ends of the flat
    // order.
    QCOMPARE(values[0], valueAt(spec, 3, QStringLiteral("LAF 5")));
    QCOMPARE(values[39], valueAt(spec, 3, QStringLiteral("LZIMin")));
    // A record of another kind gets no statistics table.
    QVERIFY(!QLXHistoryTableView::create(QLXAppType::statistic, std::shared_ptr<QLXBaseData>()));
}

void TstHistoryTables::bandLabels_data()
{
    // From 1000 Hz on the label is in thousands with a "k", and trailing zeros are dropped: 1250
    // gives "1.25k Hz", 1000 gives "1k Hz".
    QTest::addColumn<double>("hz");
    QTest::addColumn<QString>("label");
    QTest::newRow("1000") << 1000.0 << QStringLiteral("1k Hz");
    QTest::newRow("1250") << 1250.0 << QStringLiteral("1.25k Hz");
    QTest::newRow("12500") << 12500.0 << QStringLiteral("12.5k Hz");
    QTest::newRow("31.5") << 31.5 << QStringLiteral("31.5 Hz");
    QTest::newRow("8") << 8.0 << QStringLiteral("8 Hz");
}

void TstHistoryTables::bandLabels()
{
    QFETCH(double, hz);
    QFETCH(QString, label);
    QCOMPARE(QLXOctHistoryTableView::bandLabel(hz), label);
}

void TstHistoryTables::octave3Pages()
{
    RecordSpec spec;
    spec.app = QLXAppType::oct3;
    spec.rows = 3;
    auto rec = load<QLXOctHistoryData>(spec);
    QVERIFY(rec);
    // "LXXX" is a key the record has no spectrum for, so its column must show "-" beside the real
    // LAeq values.
    auto cfg = std::make_shared<QLXOctChartCfg>(QStringList{"LAeq", "LXXX"}, QLXChartType::bar);
    KitWindow kw(QSize(600, 500));
    // The window is the parent and deletes the table, so no smart pointer holds it here.
    auto *table = new QLXOctHistoryTableView(QLXAppType::oct3, cfg, rec, 2, kw.window.get());
    table->resize(600, 438);
    table->show();
    QCOMPARE(table->height(), 438);
    auto rows = table->rowTexts();
    const auto bands = RecordGenerator::bandFrequencies(QLXAppType::oct3);
    // A header row plus the 12 bands of one page.
    QCOMPARE(rows.size(), 13);
    QCOMPARE(rows[0], (QStringList{"频率", "LAeq", "LXXX"}));
    QCOMPARE(rows[1][0], QLXOctHistoryTableView::bandLabel(bands[0]));
    QVERIFY(rows[1][1].endsWith(QStringLiteral(" dB")));
    QCOMPARE(rows[1][2], QStringLiteral("-"));
    auto *two = table->findChild<QLabel *>(QStringLiteral("octPage2"));
    QVERIFY(two);
    // Black at alpha 0x66 (40 %) marks a page that isn't shown; the current page's label is opaque
    // black.
    QCOMPARE(two->palette().color(QPalette::WindowText), QColor::fromRgba(0x66000000));
    clickOn(two);
    // pageNum counts from 0, so the label octPage2 sets 1 and the page starts at band 1 * 12 = 12.
    QCOMPARE(cfg->pageNum.value(), 1);
    rows = table->rowTexts();
    QCOMPARE(rows.size(), 13);
    QCOMPARE(rows[1][0], QLXOctHistoryTableView::bandLabel(bands[12]));
    QCOMPARE(two->palette().color(QPalette::WindowText), QColor(Qt::black));
    // The build counter shows whether the rows were made again, which equal texts alone couldn't
    // reveal.
    const int builds = table->builds();
    clickOn(two); // the page already shown: nothing changes
    QCOMPARE(table->builds(), builds);
    clickOn(table->findChild<QLabel *>(QStringLiteral("octPage3")));
    rows = table->rowTexts();
    // The last page holds what remains after two full pages of 12, plus the header.
    QCOMPARE(rows.size(), 1 + bands.size() - 24);
    // At a row without spectra every value is "-".
    QLXOctHistoryTableView other(QLXAppType::oct3, cfg, rec, 3600);
    // Row 3600 is far past the three generated rows. The shared cfg is still on the third page, so
    // row 1 here is that page's first band.
    QCOMPARE(other.rowTexts().at(1).at(1), QStringLiteral("-"));
}

void TstHistoryTables::octave1AllBands()
{
    RecordSpec spec;
    spec.app = QLXAppType::oct1;
    spec.rows = 2;
    auto rec = load<QLXOctHistoryData>(spec);
    QVERIFY(rec);
    auto cfg = std::make_shared<QLXOctChartCfg>(QStringList{"LAFMax"}, QLXChartType::bar);
    cfg->pageNum.set(2); // a 1/1 record shows all its bands whatever the page
    QLXOctHistoryTableView table(QLXAppType::oct1, cfg, rec, 0);
    const auto rows = table.rowTexts();
    // With 12 bands to a page, page 2 would begin at band 24; the full count shows that paging is
    // not applied, and the missing octPage1 label that no page bar is built.
    QCOMPARE(rows.size(), 1 + RecordGenerator::bandFrequencies(QLXAppType::oct1).size());
    QVERIFY(!table.findChild<QLabel *>(QStringLiteral("octPage1")));
}

// Q_OBJECT is used inside a .cpp file, so the generated moc code must be included here, after the
// class definition.
QTEST_MAIN(TstHistoryTables)
#include "tst_history_tables.moc"
