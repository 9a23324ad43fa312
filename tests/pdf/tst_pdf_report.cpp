// The report's layout layer, page frame, cover blocks and spectrum tables.

#include "cfg/qlx_config.h"
#include "cfg/qlx_usr_config.h"
#include "data/cfg/qlx_fft_history_cfg.h"
#include "data/cfg/qlx_oct_history_cfg.h"
#include "data/cfg/qlx_slm_history_cfg.h"
#include "data/cfg/qlx_statistics_history_cfg.h"
#include "data/fft/qlx_fft_history_data.h"
#include "data/octave/qlx_oct_history_data.h"
#include "data/qlx_history_factory.h"
#include "data/slm/qlx_slm_history_data.h"
#include "pages/common/pdf/qlx_pdf_chart_container.h"
#include "pages/common/pdf/qlx_pdf_chart_page.h"
#include "pages/common/pdf/qlx_pdf_home.h"
#include "pages/common/pdf/qlx_pdf_info_page.h"
#include "pages/common/pdf/qlx_pdf_noise_data_page.h"
#include "pages/fft/historyPage/qlx_fft_pdf_table_page.h"
#include "pages/octave/historyPage/qlx_oct_pdf_table_page.h"
#include "pdf/common/qlx_pdf_report_style.h"
#include "pdf/common/qlx_pdf_style.h"
#include "pdf/common/qlx_pdf_table_cells.h"
#include "pdf/common/qlx_pdf_text.h"
#include "pdf/pdf_test_util.h"
#include "report/qlx_report_data.h"
#include "support/record_generator.h"
#include "support/test_env.h"
#include "utils/qlx_functions.h"

#include <QPainter>
#include <QtTest>
#include <cmath>
#include <optional>

// Checks report blocks by laying them out without a window and reading their texts and tables
// back. A test usually describes a record in a RecordSpec, lets the generator write it, loads it
// through the history factory and hands it to a block; the expected cells are computed from the
// same spec, so both sides share one source. The layout needs font metrics from m_metrics and the
// configuration, translations and report data that init sets up for each row. The test on
// overflowing cells goes further and saves a whole document, because the painted positions it
// looks at exist only after painting.
Q_DECLARE_METATYPE(RecordSpec)

namespace {
// Remembers the room its parent gave it.
class Probe : public QLXPdfWidget
{
public:
    // Public so that a test can read it after laying out the parent; it holds the room of the
    // latest layout call.
    QSizeF given;
    QSizeF layout(const QLXPdfContext &, double maxW, double maxH) override
    {
        given = QSizeF(maxW, maxH);
        // The answer is 10 by 10 whatever the room, so the parent's own size can't be mistaken for
        // that of its content.
        size = QSizeF(10, 10);
        return size;
    }
    void paint(QPainter &, QPointF) const override {}
};

QByteArray pngOf(QSize size)
{
    QImage img(size, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it is filled before it is encoded.
    img.fill(Qt::red);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return png;
}
} // namespace

// One object runs all tests. The environment is renewed for each row, while the directory and the
// metrics writer stay for the whole run.
class TstPdfReport : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> m_env;
    // Records with the default name share one file, rec.tsv, and a later one overwrites it. A test
    // that needs a particular name passes its own.
    QTemporaryDir m_dir;
    PdfMetrics m_metrics;

    // T is the class the caller needs; with the base class the same helper serves any app.
    template <class T>
    std::shared_ptr<T> record(const RecordSpec &spec, const QString &name = QStringLiteral("rec"))
    {
        return recordOf<T>(spec, RecordGenerator::generate(spec), name);
    }
    // Takes the file's bytes separately from the spec, so a test can alter a generated record
    // before it is loaded. Callers must check for null, which stands for a failed write, a failed
    // load or a record of another class than T.
    template <class T>
    std::shared_ptr<T> recordOf(const RecordSpec &spec, const QByteArray &bytes, const QString &name)
    {
        const QString path = m_dir.filePath(name + QStringLiteral(".tsv"));
        if (!writeTestFile(path, bytes))
            return nullptr;
        // A checked cast, so asking for a class that doesn't belong to spec.app gives null instead
        // of a wrongly typed pointer.
        auto r = std::dynamic_pointer_cast<T>(qlxCreateHistoryData(spec.app, name, spec.sn, path));
        if (!r || !r->loadFile(path))
            return nullptr;
        return r;
    }
    QLXPdfNode laidOut(QLXPdfNode n, double w = QLXPdfReportStyle::contentWidth())
    {
        // Lays out in the report's content height and returns the same node, so the call can be
        // nested in textsOf or tableRows. A page frame is given the page width instead of the
        // default content width.
        n->layout(m_metrics.ctx(), w, QLXPdfReportStyle::contentHeight());
        return n;
    }
    // Stays in force for the rest of the test. Tests that expect Chinese texts without calling
    // this rely on the configuration that init starts.
    void setLanguage(QLXLanguageType t) { QLXConfig::to()->usrConfig->language.set(int(t)); }

private Q_SLOTS:
    void init()
    {
        // The order matters: the configuration comes first, then the translations, and the report
        // data last, on top of both.
        m_env = std::make_unique<TestEnv>();
        m_env->startConfig();
        m_env->startTranslations();
        QLXReportData::to()->initConfig();
    }
    // An assignment in init would build the new environment before destroying the old one.
    // Resetting here keeps two of them from existing at the same time.
    void cleanup() { m_env.reset(); }

    void tableColumnWidths();
    void stackPinsAndClip();
    void pageFrameGivesContentItsRoom();
    void headerAndFooterFollowLanguage();
    void stylesUseReportFont();
    void frequencyLabels_data();
    void frequencyLabels();
    void fftTable();
    void fftTableEdges();
    void octTable();
    void octTableWindowEndWithoutRow();
    void noiseDataRows_data();
    void noiseDataRows();
    void noiseDataReadsTheWindowEndsPass();
    void noiseDataKeepsTheWrittenTimesOfTheChangeNight_data();
    void noiseDataKeepsTheWrittenTimesOfTheChangeNight();
    void tablesReadTheWindowEndsRowWhereTheClockWentBack();
    void infoTableAndTitle();
    void chartBlocks();
    void noiseDataValues_data();
    void noiseDataValues();
    void recordDataIsNeverTranslated();
    void cellTextsStayInTheirCells_data();
    void cellTextsStayInTheirCells();
    void longNamesShareTheInfoTable();
};

void TstPdfReport::tableColumnWidths()
{
    auto cell = [](const QString &t) { return qlxpdfcells::paddedText(t, QLXPdfStyle::getTitleBoldStyle()); };
    // Fixed widths scale in proportion to fill the width.
    QLXPdfTable fixed;
    // The columns ask for 400 in a width of 200, so both are halved: 100 becomes 50 and 300
    // becomes 150.
    fixed.columns = {{QLXPdfTable::Column::fixed, 100}, {QLXPdfTable::Column::fixed, 300}};
    fixed.rows = {{cell("a"), cell("b")}};
    // The height is unbounded here, so the widths are tested without a limit on the rows.
    fixed.layout(m_metrics.ctx(), 200, kPdfInf);
    QCOMPARE(fixed.columnWidths(), (std::vector<double>{50, 150}));
    // Content widths follow the widest cell, then scale.
    QLXPdfTable content;
    content.columns.assign(2, {QLXPdfTable::Column::content, 0});
    content.rows = {{cell("x"), cell("a much longer cell")}, {cell("xx"), cell("b")}};
    content.layout(m_metrics.ctx(), 400, kPdfInf);
    const auto w = content.columnWidths();
    // Scaling to the full width keeps the proportion between the columns: the long text of the
    // first row sets the second column, the "xx" of the second row sets the first.
    QVERIFY(w[1] > 2 * w[0]);
    QCOMPARE(w[0] + w[1], 400.0);
    // Fractions share what fixed columns leave.
    QLXPdfTable mixed;
    // The fixed column takes its 100 first, and the remaining 400 is split 1 to 3, giving 100 and
    // 300. With a fraction column present the fixed one is not scaled.
    mixed.columns = {{QLXPdfTable::Column::fixed, 100},
                     {QLXPdfTable::Column::fraction, 1},
                     {QLXPdfTable::Column::fraction, 3}};
    mixed.rows = {{cell("1"), cell("2"), cell("3")}};
    mixed.layout(m_metrics.ctx(), 500, kPdfInf);
    QCOMPARE(mixed.columnWidths(), (std::vector<double>{100, 100, 300}));
    QVERIFY(mixed.rowHeights().at(0) > 10);
}

void TstPdfReport::stackPinsAndClip()
{
    QLXPdfStack stack;
    auto wide = qlxpdf::box();
    wide->width = 1488;
    wide->height = 100;
    auto probe = std::make_shared<Probe>();
    // Pinned to the left and bottom edges, so its position has to be worked out from its own
    // height. At 1488 it is far wider than the page.
    stack.add(wide, {.left = 0.0, .bottom = 0.0});
    // Added without pins, so it is offered the whole room of the stack, as the last check shows.
    stack.add(probe);
    stack.layout(m_metrics.ctx(), 595, 842);
    QCOMPARE(stack.size, QSizeF(595, 842));
    // A pinned child keeps the size it asks for; the stack clips it.
    QCOMPARE(wide->size, QSizeF(1488, 100));
    // The page is 842 high and the box 100, so its top lies at 742 when its bottom touches the
    // page's.
    QCOMPARE(stack.childOffset(0), QPointF(0, 742));
    QCOMPARE(probe->given, QSizeF(595, 842));
}

void TstPdfReport::pageFrameGivesContentItsRoom()
{
    auto probe = std::make_shared<Probe>();
    QLXPdfReportStyle frame(probe);
    frame.layout(m_metrics.ctx(), kPdfPageWidth, kPdfPageHeight);
    QCOMPARE(frame.size, QSizeF(kPdfPageWidth, kPdfPageHeight));
    // Taken from an A4 page of 595.2756 by 841.8898 points, these numbers leave 56 points across
    // and 108 down to the frame.
    QVERIFY(qAbs(probe->given.width() - 539.2756) < 1e-3);
    QVERIFY(qAbs(probe->given.height() - 733.8898) < 1e-3);
}

void TstPdfReport::headerAndFooterFollowLanguage()
{
    // The probe holds no text, so the texts found below come from the frame itself.
    auto content = std::make_shared<Probe>();
    auto zh = laidOut(std::make_shared<QLXPdfReportStyle>(content), kPdfPageWidth);
    QStringList texts = textsOf(zh);
    QVERIFY(texts.contains(QLXReportData::getTranslateStr(QStringLiteral("公司名称"))));
    QVERIFY(texts.contains(QStringLiteral("示例市示例区示例路 1 号")));
    QVERIFY(texts.contains(QStringLiteral("莫尔瓦内声学科技有限公司  www.morvane.example")));
    // The frame is built anew after the switch, so the test shows that new pages follow the
    // language and says nothing about pages built earlier.
    setLanguage(QLXLanguageType::englishUS);
    texts = textsOf(laidOut(std::make_shared<QLXPdfReportStyle>(content), kPdfPageWidth));
    QVERIFY(texts.contains(QStringLiteral("MORVANE Acoustics Co., Ltd.")));
    QVERIFY(texts.contains(QStringLiteral("No. 1 Example Road, Example District, Example City")));
    // A text that is no key prints unchanged.
    QCOMPARE(QLXPdfText(QStringLiteral("LAeq 12.5"), QLXPdfStyle::getFooterStyle()).text,
             QStringLiteral("LAeq 12.5"));
}

void TstPdfReport::stylesUseReportFont()
{
    QVERIFY(!QLXPdfStyle::reportFontFamily().isEmpty());
    QCOMPARE(QLXPdfStyle::getTitleStyle().fontSize, 26.5);
    QCOMPARE(QLXPdfStyle::getFooterStyle().fontSize, 8.0);
    QCOMPARE(QLXPdfStyle::getContentCellStyle().color->rgb(), QColor(0x80, 0x80, 0x80).rgb());
    QCOMPARE(QLXPdfStyle::getHeaderS10Style().color->rgb(), QColor(29, 23, 84).rgb());
    // This style carries no colour at all, unlike the ones above, so code that reads a style's
    // colour must allow for it being unset.
    QVERIFY(!QLXPdfStyle::getBaseInfoStyle().color);
    QCOMPARE(QLXPdfStyle::getTitleStyle().family, QLXPdfStyle::reportFontFamily());
}

void TstPdfReport::frequencyLabels_data()
{
    QTest::addColumn<double>("hz");
    QTest::addColumn<QString>("label");
    QTest::newRow("10") << 10.0 << "10";
    QTest::newRow("31.5") << 31.5 << "31.5";
    // Together with the next row this marks the border: 999 is still written in Hz, 1000 becomes
    // "1k".
    QTest::newRow("999") << 999.0 << "999";
    QTest::newRow("1k") << 1000.0 << "1k";
    QTest::newRow("12.5k") << 12500.0 << "12.5k";
    QTest::newRow("20k") << 20000.0 << "20k";
    // Two decimals must survive and zeros at the end must not appear: 1250 gives "1.25k" and 20000
    // gives "20k".
    QTest::newRow("1.25k") << 1250.0 << "1.25k";
}

void TstPdfReport::frequencyLabels()
{
    QFETCH(double, hz);
    QFETCH(QString, label);
    QCOMPARE(qlxpdfcells::frequencyLabel(hz), label);
}

void TstPdfReport::fftTable()
{
    RecordSpec spec;
    spec.app = QLXAppType::fft;
    // Enough bins for the highest frequency of the table, so no level is missing for lack of data.
    spec.fftBins = 24000;
    auto fft = record<QLXFFTHistoryData>(spec);
    QVERIFY(fft);
    auto chart = std::make_shared<QLXFFTChartCfg>(QStringList{"Leq", "Lp", "LMax"}, QLXChartType::fft);
    auto page = laidOut(std::make_shared<QLXFFTPdfTablePage>(fft, chart, 5, 19));
    // All three keys head the block; the levels are the first key's.
    QVERIFY(textsOf(page).first().startsWith(QStringLiteral("5.Leq, Lp, LMax ")));
    const auto rows = tableRows(page);
    // A head row and ten rows, with three pairs of frequency and level side by side. The
    // frequencies run down one pair and then on to the next: row 1 holds entries 0, 10 and 20 of
    // the list, row 10 holds 9 and 19, and its third pair is empty because the list is shorter
    // than 30.
    QCOMPARE(rows.size(), 11);
    QCOMPARE(rows[0], (QStringList{"频率 (Hz)", "声压级 (dB)", "频率 (Hz)", "声压级 (dB)", "频率 (Hz)",
                                   "声压级 (dB)"}));
    // Bin numbers equal the frequency in Hz here, so "3k" is compared with bin 3000. The 1 picks
    // the Leq spectrum, the chart's first key; the next test reads Lp with 0.
    auto level = [&](int bin) { return QLXFunctions::formatFixed1(RecordGenerator::binValue(spec, 1, bin)); };
    QCOMPARE(rows[1], (QStringList{"10", level(10), "200", level(200), "3k", level(3000)}));
    QCOMPARE(rows[10], (QStringList{"100", level(100), "2k", level(2000), "", ""}));
    QCOMPARE(rows[8][4], QStringLiteral("10k"));
    std::vector<std::shared_ptr<QLXPdfTable>> tables;
    collectTables(page, tables);
    const auto w = tables.front()->columnWidths();
    // The first and the last column come out equally wide although one holds frequencies and the
    // other levels.
    QVERIFY(qAbs(w[0] - w[5]) < 1e-6);
}

void TstPdfReport::fftTableEdges()
{
    RecordSpec spec;
    spec.app = QLXAppType::fft;
    spec.fftBins = 2400; // shorter than the report's frequencies
    // The Lp line with a NaN level at 1 kHz.
    QList<QByteArray> lines = RecordGenerator::generate(spec).split('\n');
    for (QByteArray &line : lines)
        if (line.startsWith("Lp\t")) {
            // The first cell of the line is the key, so cell 1000 holds the level at 1000 Hz.
            QList<QByteArray> cells = line.split('\t');
            cells[1000] = "NaN";
            line = cells.join('\t');
        }
    auto fft = recordOf<QLXFFTHistoryData>(spec, lines.join('\n'), QStringLiteral("gap"));
    QVERIFY(fft);
    auto shortSpectrum = tableRows(laidOut(std::make_shared<QLXFFTPdfTablePage>(
        fft, std::make_shared<QLXFFTChartCfg>(QStringList{"Lp"}), 3, 19)));
    // 2 kHz still lies within the 2400 bins, so the last row of the middle pair has a level.
    QCOMPARE(shortSpectrum[10][3], QLXFunctions::formatFixed1(RecordGenerator::binValue(spec, 0, 2000)));
    QCOMPARE(shortSpectrum[9][3], qlxpdfcells::kMissingValue); // the NaN at 1k keeps its mark
    // 3k to 20k lie beyond the last bin: labels with empty levels.
    for (int r = 1; r < 9; ++r) {
        // The third pair starts at entry 20 of the list, hence r + 19: row 1 shows entry 20, which
        // is 3k, and row 8 shows entry 27, which is 10k. A frequency outside the spectrum leaves
        // its cell empty, while a gap inside it gets the mark.
        QCOMPARE(shortSpectrum[r][4], qlxpdfcells::frequencyLabel(QLXFFTPdfTablePage::reportFrequencies()[r + 19]));
        QCOMPARE(shortSpectrum[r][5], QString());
    }
    for (const QStringList &row : shortSpectrum)
        QVERIFY(!row.contains(QStringLiteral("NaN")));
    // A key that names no spectrum: labels with every level missing.
    auto none = tableRows(laidOut(std::make_shared<QLXFFTPdfTablePage>(
        fft, std::make_shared<QLXFFTChartCfg>(QStringList{"LAF"}), 3, 19)));
    // The table keeps its full shape when the key has no spectrum, so the frequencies are still
    // printed.
    QCOMPARE(none.size(), 11);
    // The three level cells are joined, so one comparison covers them: the result is empty only if
    // each of them is.
    for (int r = 1; r < 11; ++r)
        QCOMPARE(none[r][1] + none[r][3] + none[r][5], QString());
    QCOMPARE(none[10][2], QStringLiteral("2k"));
    // No key at all: the head row alone.
    QCOMPARE(tableRows(laidOut(std::make_shared<QLXFFTPdfTablePage>(fft, std::make_shared<QLXFFTChartCfg>(),
                                                                    3, 19)))
                 .size(),
             1);
    // Seven keys: widths follow the cells.
    auto many = laidOut(std::make_shared<QLXFFTPdfTablePage>(
        fft, std::make_shared<QLXFFTChartCfg>(QStringList{"Lp", "a", "b", "c", "d", "e", "f"}), 3, 19));
    std::vector<std::shared_ptr<QLXPdfTable>> tables;
    collectTables(many, tables);
    const auto w = tables.front()->columnWidths();
    // With this many keys the columns are no longer equal, so the wider heading gets the wider
    // column.
    QVERIFY(w[1] > w[0]); // "声压级 (dB)" is wider than "频率 (Hz)"
}

void TstPdfReport::octTable()
{
    RecordSpec spec;
    spec.app = QLXAppType::oct1;
    spec.rows = 5;
    auto oct = record<QLXOctHistoryData>(spec);
    QVERIFY(oct);
    // The window ends on row 2 of 5, so a table that read the record's last row would show other
    // levels.
    setWindowStop(*oct, RecordGenerator::rowTimeText(spec, 2));
    auto chart = std::make_shared<QLXOctChartCfg>(QStringList{"LAeq", "LXX", "LAFMin"}, QLXChartType::bar);
    auto page = laidOut(std::make_shared<QLXOctPdfTablePage>(oct, chart, 4, 19));
    QVERIFY(textsOf(page).first().startsWith(QStringLiteral("4.LAeq, LXX, LAFMin ")));
    const auto rows = tableRows(page);
    const QList<double> bands = RecordGenerator::bandFrequencies(QLXAppType::oct1);
    // One row for each octave band plus the head row.
    QCOMPARE(rows.size(), bands.size() + 1);
    QCOMPARE(rows[0], (QStringList{"频率 (Hz)", "LAeq (dB)", "LXX (dB)", "LAFMin (dB)"}));
    const auto t = QLXHistoryData::parseTime(oct->rangeStopText.value());
    // The pointers refer to data inside the record, so the record has to outlive them.
    const auto *laeq = oct->getOctSerial(QStringLiteral("LAeq"), *t);
    const auto *lafmin = oct->getOctSerial(QStringLiteral("LAFMin"), *t);
    QVERIFY(laeq && lafmin);
    // Compares each band by position, which needs the record's curves to list the bands in the
    // generator's order. The column of the unknown key stays in the table with empty cells.
    for (int b = 0; b < bands.size(); ++b) {
        QCOMPARE(rows[b + 1][0], qlxpdfcells::frequencyLabel(bands[b]));
        QCOMPARE(rows[b + 1][1], QLXFunctions::formatFixed1(laeq->curve.yValues[b]));
        QCOMPARE(rows[b + 1][2], QString()); // no spectrum of that key
        QCOMPARE(rows[b + 1][3], QLXFunctions::formatFixed1(lafmin->curve.yValues[b]));
    }
}

void TstPdfReport::octTableWindowEndWithoutRow()
{
    RecordSpec spec;
    spec.app = QLXAppType::oct3;
    spec.rows = 4;
    // A pause of 5 seconds at row 2 leaves a stretch without rows after row 1.
    spec.pauses = {{2, 5}};
    auto oct = record<QLXOctHistoryData>(spec);
    QVERIFY(oct);
    // Inside the pause: no value row at that time.
    const auto gap = QLXHistoryData::parseTime(RecordGenerator::rowTimeText(spec, 1))->addSecs(2);
    setWindowStop(*oct, gap.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    auto chart = std::make_shared<QLXOctChartCfg>(QStringList{"LAeq"}, QLXChartType::bar);
    // Just the head row is left: no level is borrowed from a neighbouring row, and no bands are
    // listed without levels.
    QCOMPARE(tableRows(laidOut(std::make_shared<QLXOctPdfTablePage>(oct, chart, 3, 19))).size(), 1);
}

void TstPdfReport::noiseDataRows_data()
{
    // The counts are rows of values; the head row comes on top of them.
    QTest::addColumn<QLXAppType>("app");
    QTest::addColumn<int>("rows");
    QTest::newRow("slm") << QLXAppType::slm << 8;
    QTest::newRow("statistic") << QLXAppType::statistic << 14;
    QTest::newRow("fft") << QLXAppType::fft << 6;
    QTest::newRow("oct1") << QLXAppType::oct1 << 6;
    QTest::newRow("oct3") << QLXAppType::oct3 << 6;
}

void TstPdfReport::noiseDataRows()
{
    QFETCH(QLXAppType, app);
    QFETCH(int, rows);
    RecordSpec spec;
    spec.app = app;
    spec.rows = 3;
    // Puts gaps into the record so that missing levels turn up in the table.
    spec.nanEvery = 7;
    auto r = record<QLXHistoryData>(spec);
    QVERIFY(r);
    auto block = laidOut(std::make_shared<QLXPdfNoiseDataPage>(r, 19));
    QCOMPARE(textsOf(block).first(), QStringLiteral("1.噪声数据"));
    const auto table = tableRows(block);
    QCOMPARE(table.size(), rows + 1);
    QCOMPARE(table[0], (QStringList{"参数", "声压级", "参数", "声压级", "参数", "声压级"}));
    // Each entry holds the three keys of one table row; an empty key stands for an unused place.
    const auto keys = QLXPdfNoiseDataPage::rowKeys(app);
    int missing = 0, absent = 0;
    for (int i = 0; i < rows; ++i) {
        // Two kinds of absence come back: no value when the record lacks the quantity, and NaN
        // when it has the quantity but no level at that time. They print differently, so they are
        // counted separately.
        const auto values = r->getLastNumbers(keys[i], r->rangeStopText.value());
        for (int k = 0; k < 3; ++k) {
            // Keys lie in columns 0, 2 and 4, and each value lies one to the right of its key.
            const QString cell = table[i + 1][2 * k + 1];
            QCOMPARE(table[i + 1][2 * k], keys[i][k]);
            QCOMPARE(cell, QLXPdfNoiseDataPage::valueText(keys[i][k], values[k]));
            // Not measured: an empty cell; no level at the window end: the mark.
            if (!keys[i][k].isEmpty() && !values[k]) {
                QCOMPARE(cell, QString());
                ++absent;
            }
            if (values[k] && std::isnan(*values[k])) {
                QCOMPARE(cell, qlxpdfcells::kMissingValue);
                ++missing;
            }
        }
    }
    // Only a statistics record holds every quantity of its table (SLM lacks LZpeak).
    QCOMPARE(absent > 0, app != QLXAppType::statistic);
    // A gap is marked, never "NaN".
    const QString all = textsOf(block).join(QLatin1Char('\n'));
    QVERIFY(!all.contains(QStringLiteral("NaN")));
    // Makes sure that the record really produced cells without a level; otherwise the checks on
    // them would have passed without being reached.
    QVERIFY(missing + absent > 0);
    if (app == QLXAppType::slm)
        QVERIFY(table[1][1].endsWith(QStringLiteral(" dB")));
    // The statistical levels belong to the statistics table alone. In that table the last row
    // isn't full, so its second pair has an empty key.
    if (app != QLXAppType::statistic)
        QVERIFY(!all.contains(QStringLiteral("LAF 5")));
    else
        QCOMPARE(table[14][2], QString());
}

void TstPdfReport::noiseDataReadsTheWindowEndsPass()
{
    // 02:29 at +02:00 to 02:30:39 at +01:00: the window ends at the second
    // 02:30:00 (row 3660), whose text the first pass wrote too (row 60).
    ZoneScope zone("Europe/Berlin");
    RecordSpec spec;
    spec.start = QStringLiteral("2024-10-27 02:29:00");
    spec.rows = 3700;
    // Row 1860 would be written 03:00:00, 31 minutes after the start, but the clock goes back an
    // hour and it reads 02:00:00. 1800 rows later, row 3660 reads 02:30:00, the same as row 60.
    spec.pauses = {{1860, -3600}};
    auto r = record<QLXHistoryData>(spec);
    QVERIFY(r);
    // The end is given as an instant, 3660 real seconds after the start, which picks the second
    // pass without ambiguity.
    r->setWindow(r->startMs, *r->startMs + 3660 * 1000LL);
    // The written time matches row 60 as well, so a lookup by this text alone could not tell the
    // two rows apart.
    QCOMPARE(r->rangeStopText.value(), RecordGenerator::rowTimeText(spec, 60));
    const auto table = tableRows(laidOut(std::make_shared<QLXPdfNoiseDataPage>(r, 19)));
    QCOMPARE(table[1][0], QStringLiteral("LAeq"));
    const int laeq = int(RecordGenerator::header(spec).indexOf(QStringLiteral("LAeq")));
    auto text = [&](int row) {
        return QLXPdfNoiseDataPage::valueText(QStringLiteral("LAeq"),
                                              RecordGenerator::cellValue(spec, row, laeq));
    };
    // If both rows held the same level, the next check would pass even when the table read the
    // wrong one.
    QVERIFY(text(3660) != text(60));
    QCOMPARE(table[1][1], text(3660));
}

void TstPdfReport::noiseDataKeepsTheWrittenTimesOfTheChangeNight_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<RecordSpec>("spec");
    // Each night brings its own zone and record, so a night added to the generator is tested here
    // without further changes.
    for (const auto &n : RecordGenerator::changeNights())
        QTest::newRow(n.name) << n.zone << n.spec;
}

void TstPdfReport::noiseDataKeepsTheWrittenTimesOfTheChangeNight()
{
    // The rows lie truly a second apart: the window ends at the instant the
    // row was written at, on the row's values and written time.
    QFETCH(QByteArray, zone);
    QFETCH(RecordSpec, spec);
    // Has to be in force before the record is loaded, since written times turn into instants by
    // the zone. It lasts until the end of the function and so covers the table as well.
    ZoneScope inZone(zone.constData());
    auto r = record<QLXHistoryData>(spec);
    QVERIFY(r);
    const int laeq = int(RecordGenerator::header(spec).indexOf(QStringLiteral("LAeq")));
    // One row is counted from the start and one from the end of the record, so a window end is
    // tried in two distant places of each night.
    for (int row : {3059, spec.rows - 541}) {
        r->setWindow(r->startMs, *r->startMs + row * 1000LL);
        // The row number is checked besides the text, because a written time can occur twice in
        // such a night.
        QCOMPARE(r->rangeStopRow.value(), std::optional<qint64>(row));
        QCOMPARE(r->rangeStopText.value(), RecordGenerator::rowTimeText(spec, row));
        const auto table = tableRows(laidOut(std::make_shared<QLXPdfNoiseDataPage>(r, 19)));
        QCOMPARE(table[1][0], QStringLiteral("LAeq"));
        QCOMPARE(table[1][1], QLXPdfNoiseDataPage::valueText(QStringLiteral("LAeq"),
                                                             RecordGenerator::cellValue(spec, row, laeq)));
    }
}

void TstPdfReport::tablesReadTheWindowEndsRowWhereTheClockWentBack()
{
    // A Berlin record of the autumn night read where that hour does not come
    // twice: from row 60 on the clock has gone back an hour, and the window
    // ends on row 3660, written 02:30:00 as row 60 was.
    ZoneScope zone("Asia/Shanghai");
    // The two apps print through different tables: noise data for slm and the band table for oct1.
    // Both must read the row on which the window ends.
    for (QLXAppType app : {QLXAppType::slm, QLXAppType::oct1}) {
        RecordSpec spec;
        spec.app = app;
        spec.start = QStringLiteral("2024-10-27 02:29:00");
        spec.rows = 3700;
        spec.pauses = {{1860, -3600}};
        auto r = record<QLXHistoryData>(spec);
        QVERIFY(r);
        // In this zone 02:30:00 comes only once that night, so no instant can separate row 60 from
        // row 3660. The window is therefore set by row numbers.
        r->setWindowRows(0, 3660);
        QCOMPARE(r->rangeStopText.value(), RecordGenerator::rowTimeText(spec, 60));
        const QStringList header = RecordGenerator::header(spec);
        if (app == QLXAppType::slm) {
            const auto table = tableRows(laidOut(std::make_shared<QLXPdfNoiseDataPage>(r, 19)));
            QCOMPARE(table[1][0], QStringLiteral("LAeq"));
            const int laeq = int(header.indexOf(QStringLiteral("LAeq")));
            auto text = [&](int row) {
                return QLXPdfNoiseDataPage::valueText(QStringLiteral("LAeq"),
                                                      RecordGenerator::cellValue(spec, row, laeq));
            };
            // Guards the check below: with equal levels in both rows it could not show which one
            // was read.
            QVERIFY(text(3660) != text(60));
            QCOMPARE(table[1][1], text(3660));
            continue;
        }
        // The cast holds because this part is reached only for oct1; the slm pass has left the
        // loop body through continue.
        auto oct = std::dynamic_pointer_cast<QLXOctHistoryData>(r);
        auto chart = std::make_shared<QLXOctChartCfg>(QStringList{"LAeq"}, QLXChartType::bar);
        const auto rows = tableRows(laidOut(std::make_shared<QLXOctPdfTablePage>(oct, chart, 3, 19)));
        const QList<double> bands = RecordGenerator::bandFrequencies(app);
        QCOMPARE(rows.size(), bands.size() + 1);
        auto level = [&](int row, double hz) {
            // The record has one column per key and band, named by the key, a hyphen and the
            // band's label.
            const int col = int(header.indexOf(QStringLiteral("LAeq-") + RecordGenerator::bandLabel(hz)));
            return QLXFunctions::formatFixed1(RecordGenerator::cellValue(spec, row, col));
        };
        // The first band stands for the row: it must differ between the two passes, or the
        // comparison that follows would prove little.
        QVERIFY(level(3660, bands[0]) != level(60, bands[0]));
        for (int b = 0; b < bands.size(); ++b)
            QCOMPARE(rows[b + 1][1], level(3660, bands[b]));
    }
}

void TstPdfReport::infoTableAndTitle()
{
    RecordSpec spec;
    spec.app = QLXAppType::oct3;
    auto r = record<QLXHistoryData>(spec, QStringLiteral("walk-1"));
    QVERIFY(r);
    const auto rows = tableRows(laidOut(std::make_shared<QLXPdfInfoPage>(r, 19)));
    QCOMPARE(rows.size(), 4);
    // Each row holds two pairs of label and value, so the labels are in columns 0 and 2 and the
    // values in 1 and 3.
    QCOMPARE(rows[0], (QStringList{"仪器型号", r->deviceName, "测试名称", "walk-1"}));
    QCOMPARE(rows[1], (QStringList{"仪器序列号", spec.sn, "测试方式",
                                   QLXReportData::getTranslateStr(qlxapp::viewName(QLXAppType::oct3))}));
    QCOMPARE(rows[3][1], r->sensitivity + " mV/Pa");
    QCOMPARE(rows[3][2], QStringLiteral("持续时间"));

    // A new configuration already holds one chart, for LAF, which the cover prints below.
    auto cfg = std::make_shared<QLXOctHistoryCfg>();
    auto cover = laidOut(std::make_shared<QLXPdfHome>(r, cfg, QString()));
    QStringList texts = textsOf(cover);
    QCOMPARE(texts.mid(0, 2), (QStringList{"噪声监测报告", "MONITORING REPORT"}));
    // Charts are numbered from 2, because the noise data block on the cover has number 1. The
    // space at the end stays when no title follows the keys.
    QVERIFY(texts.contains(QStringLiteral("2.LAF ")));
    setLanguage(QLXLanguageType::englishUS);
    cfg->list.clear();
    texts = textsOf(laidOut(std::make_shared<QLXPdfHome>(r, cfg, QString())));
    QCOMPARE(texts.first(), QStringLiteral("NOISE MONITORING REPORT"));
    // The Chinese cover has an English line below its title; with an English title that line is
    // dropped.
    QVERIFY(!texts.contains(QStringLiteral("MONITORING REPORT")));
    QCOMPARE(texts.last(), QString()); // no chart: an empty text ends the cover
    QVERIFY(texts.contains(QStringLiteral("Instrument Model")));
}

void TstPdfReport::chartBlocks()
{
    auto withPicture = std::make_shared<QLXSLMChartCfg>(QStringList{"LAF", "LCF"});
    // The picture is stored in the chart as encoded bytes. With it the block's only text is the
    // heading, while a chart without a picture gets an empty text in its place.
    withPicture->imageBytes = pngOf(QSize(650, 200));
    auto block = laidOut(std::make_shared<QLXPdfChartPage>(7, QStringLiteral("LN分布"), withPicture));
    QCOMPARE(textsOf(block), QStringList{"7.LAF, LCF LN分布"});
    QCOMPARE(block->size.width(), QLXPdfReportStyle::contentWidth());
    QVERIFY(block->size.height() > 200);
    // Every level key of a chart: the heading breaks between keys within the page.
    QStringList keys;
    for (const char *w : {"A", "C", "Z"})
        for (const char *q : {"F", "S", "I", "FMax", "SMax", "IMax", "FMin", "SMin", "IMin"})
            keys << QStringLiteral("L%1%2").arg(QLatin1String(w), QLatin1String(q));
    // Three weightings with nine quantities make 27 keys. The last three, the minima of Z, are cut
    // off and two are added, which leaves 26 in one heading.
    keys = keys.mid(0, 24) << "LAeq"
                           << "LAE";
    auto all =
        laidOut(std::make_shared<QLXPdfChartPage>(4, QString(), std::make_shared<QLXSLMChartCfg>(keys)));
    const QLXPdfNode heading = std::static_pointer_cast<QLXPdfComposite>(all)->root();
    QLXPdfTextSpan *span = nullptr;
    // Keeps the first text of the tree, which is the heading, and passes over the later ones.
    forEachNode(all, [&](const QLXPdfNode &n) {
        if (!span)
            span = dynamic_cast<QLXPdfTextSpan *>(n.get());
    });
    QVERIFY(span && heading);
    QVERIFY(span->size.width() <= QLXPdfReportStyle::contentWidth());
    QVERIFY(span->shownLines().size() > 1);
    for (const QString &line : span->shownLines())
        QVERIFY2(!line.startsWith(QLatin1Char(',')) && !line.endsWith(QLatin1String("L")), qPrintable(line));
    // Putting the lines together again with single spaces gives the full heading, so a line break
    // takes the place of one space and no key is lost or split.
    QCOMPARE(span->shownLines().join(QLatin1Char(' ')), "4." + keys.join(", "));
    // Nothing captured and no keys: the heading alone.
    auto bare = laidOut(std::make_shared<QLXPdfChartPage>(3, QString(), std::make_shared<QLXSLMChartCfg>()));
    QCOMPARE(textsOf(bare), (QStringList{"3. ", ""}));
    QVERIFY(bare->size.height() < 40);

    // Statistics continuation: titles by each chart's own distribution kind.
    auto cfg = std::make_shared<QLXStatisticsHistoryCfg>();
    // The configuration starts with one chart, so this is index 1. The five added here make six in
    // all.
    cfg->addChart(QLXChartType::stepArea)->qlxLnType = QLXLnType::sl;
    cfg->addChart(QLXChartType::line);
    cfg->addChart(QLXChartType::stepArea);
    cfg->addChart(QLXChartType::line);
    cfg->addChart(QLXChartType::line);
    // Starting from index 1, the page takes three charts. A chart's number is its index plus 2, so
    // they are 3, 4 and 5, and the next page starts at index 4 with 6 and 7.
    auto first = laidOut(std::make_shared<QLXPdfChartContainer>(cfg, 1));
    QCOMPARE(textsOf(first), (QStringList{"3.LAF 声压级分布", "", "4.LAF ", "", "5.LAF LN分布", ""}));
    QCOMPARE(textsOf(laidOut(std::make_shared<QLXPdfChartContainer>(cfg, 4))),
             (QStringList{"6.LAF ", "", "7.LAF ", ""}));
}

void TstPdfReport::noiseDataValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<std::optional<double>>("value");
    QTest::addColumn<QString>("text");
    const double nan = std::nan("");
    // Levels are rounded to one decimal and given their unit: 45.26 becomes "45.3 dB".
    QTest::newRow("level") << "LAeq" << std::optional(45.26) << "45.3 dB";
    // NaN stands for a quantity that is in the record but has no level, so a mark is printed and
    // no unit. The row after it has no value at all and prints nothing.
    QTest::newRow("gap") << "LAeq" << std::optional(nan) << "\u2014";
    QTest::newRow("quantity the record lacks") << "LAIMax" << std::optional<double>() << "";
    // Rounded to one decimal like a level, 0.0013 would print as 0.0, so exposures keep their
    // significant digits.
    QTest::newRow("exposure keeps its digits") << "EA" << std::optional(0.0013) << "0.0013 Pa\u00B2\u00B7h";
    // Must be written out in full and not as a power of ten.
    QTest::newRow("small exposure") << "EA" << std::optional(0.000015) << "0.000015 Pa\u00B2\u00B7h";
    QTest::newRow("exposure gap") << "EA" << std::optional(nan) << "\u2014";
    QTest::newRow("no quantity") << "" << std::optional<double>() << "";
}

void TstPdfReport::noiseDataValues()
{
    QFETCH(QString, key);
    QFETCH(std::optional<double>, value);
    QFETCH(QString, text);
    QCOMPARE(QLXPdfNoiseDataPage::valueText(key, value), text);
}

void TstPdfReport::recordDataIsNeverTranslated()
{
    // A record named like a label of the report prints its name, in either language.
    setLanguage(QLXLanguageType::englishUS);
    RecordSpec spec;
    spec.app = QLXAppType::fft;
    // The name is also the key of a label in the report, so it would turn into English if the
    // table translated its values as it does its labels.
    auto r = record<QLXHistoryData>(spec, QStringLiteral("页脚"));
    QVERIFY(r);
    r->deviceName = QStringLiteral("公司名称");
    r->sn = QStringLiteral("声级计");
    const auto rows = tableRows(laidOut(std::make_shared<QLXPdfInfoPage>(r, 19)));
    QCOMPARE(rows[0], (QStringList{"Instrument Model", "公司名称", "Test Name", "页脚"}));
    // The test mode is a text of the program and not of the record, so this value may follow the
    // language, unlike the serial number beside it.
    QCOMPARE(rows[1], (QStringList{"Serial Number", "声级计", "Test Mode", "FFT"}));
    // Quantity keys and their heads neither.
    auto chart = std::make_shared<QLXOctChartCfg>(QStringList{"频率"}, QLXChartType::bar);
    QCOMPARE(textsOf(laidOut(std::make_shared<QLXPdfChartPage>(3, QString(), chart))).first(),
             QStringLiteral("3.频率 "));
}

void TstPdfReport::cellTextsStayInTheirCells_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("block");
    QTest::addColumn<bool>("ordinary"); // every cell text fits at its own size
    // Both languages run through the same seven blocks, which makes 14 rows.
    for (int language : {0, 1}) {
        const char *tag = language ? "en" : "zh";
        QTest::addRow("%s fft table", tag) << language << "fft table" << true;
        // The flag depends on the language here: six keys fit at their own size in Chinese but
        // need not in English, where the table may shrink or wrap its texts.
        QTest::addRow("%s oct 6 keys", tag) << language << "oct 6 keys" << !language;
        QTest::addRow("%s oct 9 keys", tag) << language << "oct 9 keys" << false;
        QTest::addRow("%s oct 12 keys", tag) << language << "oct 12 keys" << false;
        QTest::addRow("%s noise data", tag) << language << "noise data" << true;
        QTest::addRow("%s cover", tag) << language << "cover" << true;
        QTest::addRow("%s cover, 100-character names", tag) << language << "long names" << false;
    }
}

void TstPdfReport::cellTextsStayInTheirCells()
{
    QFETCH(int, language);
    QFETCH(QString, block);
    QFETCH(bool, ordinary);
    setLanguage(language ? QLXLanguageType::englishUS : QLXLanguageType::chineseSimplified);
    const QStringList octKeys = {"LAeq",   "LAFMax", "LAFMin", "LASMax", "LASMin", "LCeq",
                                 "LCFMax", "LZeq",   "LZFMax", "LCFMin", "LZFMin", "LZSMax"};
    // 100 characters without a break, and 100 with spaces.
    const QString longName = language ? QString(100, QLatin1Char('W')) : QString(100, QChar(0x58F0));
    QString longModel = language ? QStringLiteral("Sound level meter model ") : QStringLiteral("声级计型号");
    // One copy more than needed is made and the rest cut off. The English text has 24 characters,
    // so 100 / 24 + 1 gives 5 copies, 120 characters, cut to 100; the Chinese one has 5, so 21
    // copies give 105.
    longModel = longModel.repeated(100 / longModel.size() + 1).left(100);
    RecordSpec spec;
    QLXPdfNode content;
    std::shared_ptr<QLXHistoryData> rec;
    if (block == QLatin1String("fft table")) {
        spec.app = QLXAppType::fft;
        spec.fftBins = 2000;
        auto fft = record<QLXFFTHistoryData>(spec);
        QVERIFY(fft);
        content = std::make_shared<QLXFFTPdfTablePage>(
            fft, std::make_shared<QLXFFTChartCfg>(QStringList{"Lp"}), 3, 19);
    } else if (block.startsWith(QLatin1String("oct"))) {
        spec.app = block == QLatin1String("oct 12 keys") ? QLXAppType::oct1 : QLXAppType::oct3;
        auto oct = record<QLXOctHistoryData>(spec);
        QVERIFY(oct);
        // The number of keys is read from the block's name: "oct 12 keys" without its first four
        // characters is "12 keys", and the part before the space gives 12. A renamed row has to
        // keep this form.
        const QStringList keys = octKeys.mid(0, block.mid(4).split(QLatin1Char(' ')).first().toInt());
        content = std::make_shared<QLXOctPdfTablePage>(
            oct, std::make_shared<QLXOctChartCfg>(keys, QLXChartType::bar), 3, 19);
    } else if (block == QLatin1String("noise data")) {
        spec.app = QLXAppType::statistic;
        rec = record<QLXHistoryData>(spec);
        QVERIFY(rec);
        content = std::make_shared<QLXPdfNoiseDataPage>(rec, 19);
    } else {
        rec = record<QLXSLMHistoryData>(spec);
        QVERIFY(rec);
        if (block == QLatin1String("long names")) {
            // Set on the loaded record, after reading; no file with the long name is ever written.
            rec->deviceName = longModel;
            rec->path = m_dir.filePath(longName + QStringLiteral(".tsv"));
        }
        content = std::make_shared<QLXPdfHome>(rec, std::make_shared<QLXSLMHistoryCfg>(), QString());
    }
    QLXPdfDocument doc;
    doc.addPage(std::make_shared<QLXPdfReportStyle>(content));
    // Saving paints the pages, and the painted rectangles that cellOverflows compares are known
    // only after that. The checks below must therefore stay behind this line.
    QVERIFY(!doc.save().isEmpty());
    const QStringList overflows = cellOverflows(doc.pages().front());
    // The message lists each text or filled box that leaves its cell, with both rectangles, so a
    // failure can be placed without opening the document.
    QVERIFY2(overflows.isEmpty(), qPrintable(overflows.join(QStringLiteral("; "))));

    std::vector<std::shared_ptr<QLXPdfTable>> tables;
    collectTables(doc.pages().front(), tables);
    QVERIFY(!tables.empty());
    if (block.contains(QLatin1String("table")) || block.startsWith(QLatin1String("oct"))) {
        // A spectrum table prints every text at one size.
        QCOMPARE(shownTextSizes(tables.front()).size(), 1);
    }
    for (const auto &t : tables)
        for (const auto &row : t->rows)
            for (size_t c = 0; c < row.size(); ++c)
                forEachNode(row[c], [&](const QLXPdfNode &n) {
                    // Inside this lambda a failed check returns from the lambda alone. The row is
                    // marked as failed, but the remaining cells are still visited.
                    const auto *text = dynamic_cast<const QLXPdfTextSpan *>(n.get());
                    if (!text)
                        return;
                    // Texts may shrink to fit their cells, but not below this floor; beyond that
                    // they have to wrap.
                    QVERIFY2(text->shownFontSize() >= qlxpdfcells::kCellFontFloor, qPrintable(text->text));
                    // Nothing is ever cut: the lines hold every character.
                    QCOMPARE(text->shownText().remove(QLatin1Char(' ')),
                             QString(text->text).remove(QLatin1Char(' ')));
                    // Ordinary contents may use neither way out: each text stays on one line and
                    // at the size of its style.
                    if (ordinary) {
                        QVERIFY2(text->shownLines().size() == 1 &&
                                     text->shownFontSize() == text->style.fontSize,
                                 qPrintable(text->text));
                    } else if (text->text == longName || text->text == longModel) {
                        QVERIFY(text->shownLines().size() > 2); // wrapped in a taller row
                        // The row's index is its distance from the start of the vector, which
                        // works because row is a reference into it and not a copy. The limit is
                        // twice the 19 that the blocks are given as their last argument.
                        QVERIFY(t->rowHeights().at(size_t(&row - t->rows.data())) > 2 * 19);
                    } else if (block == QLatin1String("oct 12 keys") && language && t->rows.front() == row) {
                        // Headings wrap between their words.
                        QCOMPARE(text->shownLines().join(QLatin1Char(' ')), text->text);
                    } else if (block == QLatin1String("long names") && c % 2 == 0) {
                        // Labels are in the even columns. The long values were handled by an
                        // earlier branch, so they don't reach this check.
                        QCOMPARE(text->shownLines().size(), 1); // the labels stay on one line
                    }
                });
}

void TstPdfReport::longNamesShareTheInfoTable()
{
    // A 600-character model beside a 100-character test name made of words
    // joined by "_" and "-": each gets room by its length, both stay at the
    // table's size, the name breaks at its joins.
    RecordSpec spec;
    // Long words are joined without a space, so the only places to break are the underscores and
    // hyphens.
    const QString name = QStringLiteral("Client_North_Boundary_Night_Survey_2024-06-15_Residential-Area-B_"
                                        "Point-07_Repeat_Run-03_Final");
    auto r = record<QLXSLMHistoryData>(spec, name);
    QVERIFY(r);
    QCOMPARE(r->shortName(), name);
    // Five characters repeated 120 times give the 600.
    r->deviceName = QStringLiteral("声级计型号").repeated(120);
    auto info = laidOut(std::make_shared<QLXPdfInfoPage>(r, 19));
    std::vector<std::shared_ptr<QLXPdfTable>> tables;
    collectTables(info, tables);
    QCOMPARE(tables.size(), size_t(1));
    const auto widths = tables.front()->columnWidths();
    // Column 1 holds the model and column 3 the test name. The model is about six times as long,
    // and its column must be more than one and a half times as wide.
    QVERIFY2(widths[1] > 1.5 * widths[3], qPrintable(QStringLiteral("%1 %2").arg(widths[1]).arg(widths[3])));
    QStringList nameLines;
    forEachNode(info, [&](const QLXPdfNode &n) {
        const auto *t = dynamic_cast<const QLXPdfTextSpan *>(n.get());
        if (!t || t->text.isEmpty())
            return;
        // One size for every text of the table.
        QCOMPARE(t->shownFontSize(), t->style.fontSize);
        // Compared with spaces left in, which is stricter than in the test above: wrapping must
        // not drop a single character.
        QCOMPARE(t->shownText(), t->text);
        if (t->text == name)
            nameLines = t->shownLines();
        else if (t->text != r->deviceName)
            QCOMPARE(t->shownLines().size(), 1); // labels and short values stay whole
    });
    QVERIFY(nameLines.size() > 1);
    // The last line is left out, since it ends where the name ends and not at a join.
    for (const QString &line : nameLines.mid(0, nameLines.size() - 1))
        QVERIFY2(line.endsWith(QLatin1Char('_')) || line.endsWith(QLatin1Char('-')), qPrintable(line));
    // The model and the name wrap onto about as many lines: the row is no
    // taller than the two would make it sharing the width half and half.
    const double row = tables.front()->rowHeights().front();
    // Laid out alone as a yardstick, in the same style as the cell's text and outside the table.
    QLXPdfTextSpan model(r->deviceName, QLXPdfStyle::getContentCellStyle());
    // Half the room of the two value columns, less 16. Widths of 200 and 100, for example, would
    // give 134.
    const double half = (widths[1] + widths[3]) / 2 - 16;
    // The longer text in an even split would set the row's height, so the table's division has to
    // do at least about as well; 8 points are allowed on top.
    QVERIFY2(row < model.layout(m_metrics.ctx(), half, kPdfInf).height() + 8,
             qPrintable(QString::number(row)));
}

QTEST_MAIN(TstPdfReport)
#include "tst_pdf_report.moc"
