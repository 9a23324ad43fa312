// Every save the user names (a chart's picture, a chart's data, the report)
// writes the file the user was asked about: the typed name whole, with the
// kind's extension after it, and the question "replace?" about that file.
// Nothing else in the folder changes. A name that cannot be written as typed
// is told: refused and asked again, or told with the name written.
#include "cfg/qlx_config.h"
#include "data/cfg/qlx_history_cfg.h"
#include "data/qlx_history_data.h"
#include "data/qlx_history_factory.h"
#include "pages/common/qlx_chart_style.h"
#include "pages/common/qlx_history_chart_common.h"
#include "pages/common/qlx_history_report_export.h"
#include "pages/qlx_cut_image_page.h"
#include "platform/background_writer.h"
#include "platform/ui_hooks.h"
#include "report/qlx_report_data.h"
#include "support/record_generator.h"
#include "support/started_task.h"
#include "support/test_env.h"
#include "utils/kit_test_util.h"
#include "utils/qlx_functions.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QDir>
#include <QMap>
#include <QScopeGuard>
#include <QTest>

namespace {
using Replace = FileDialogs::Replace;

class FakeDialogs : public FileDialogs
{
public:
    QString typed;           // what the first opening gives
    QStringList suggestions; // what each opening offered
    QList<Replace> answers;  // to "replace?", in turn; cancel once they run out
    QStringList asked;       // the paths the question was about
    QStringList told;        // what the user was told, in turn
    QCoro::Task<QStringList> openFiles(QStringList) override { co_return QStringList(); }
    QCoro::Task<QString> saveFile(QString, QString name, QString) override
    {
        suggestions << name;
        // Back in the dialog after "否", the user gives up.
        QString answer = suggestions.size() == 1 ? typed : QString();
        co_return answer;
    }
    QCoro::Task<Replace> askReplace(QString path) override
    {
        asked << path;
        co_return answers.isEmpty() ? Replace::cancel : answers.takeFirst();
    }
    QCoro::Task<void> tell(QString text) override
    {
        told << text;
        co_return;
    }
    QCoro::Task<QString> chooseFolder(QString) override { co_return QString(); }
};

// What cutting the name at its last dot would have written.
QString cutAtLastDot(const QString &name, const QString &ext)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot > 0 ? name.left(dot) : name) + QLatin1Char('.') + ext;
}

QString longName()
{
    return QStringLiteral("测点1.5m-") + QString(239, QLatin1Char('x')); // 250 bytes
}

QMap<QString, QByteArray> folderContent(const QDir &dir)
{
    QMap<QString, QByteArray> out;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile f(dir.filePath(name));
        out[name] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
    }
    return out;
}

enum class Kind { png, csv, pdf };
enum class There { nothing, written, typed }; // which file the folder already holds
} // namespace
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(There)

class TstSaveNames : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<KitWindow> m_window;
    FakeDialogs *m_dialogs = nullptr;
    std::shared_ptr<QLXHistoryData> m_record;

    // Starts the save of `kind` as its menu entry or button does; true once it has ended.
    std::shared_ptr<bool> save(Kind kind)
    {
        if (kind == Kind::pdf) {
            auto *exporter = new QLXHistoryReportExport(m_record, m_record->historyCfg, QLXAppType::slm,
                                                        m_window->window.get());
            return startTask(exporter->onExportReport());
        }
        auto *frame = new QLXChartStyle(
            new QCustomPlot(), []() -> QWidget * { return new QCustomPlot(); }, {}, {},
            [](const QString &path) {
                qlxhistchart::writeCsv(path, QLXHistCsv{QStringLiteral("Time"),
                                                        {QStringLiteral("12:00:00")},
                                                        {QStringLiteral("LAF")},
                                                        {{45.25}}});
            },
            QStringLiteral("实时声压级"), QStringLiteral("SN0001"), QStringLiteral("rec01"), true,
            m_window->window.get());
        frame->setGeometry(0, 0, 600, 320);
        frame->show();
        return startTask(kind == Kind::png ? frame->_saveToImage() : frame->_saveToCSV());
    }

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        m_env->startConfig();
        m_env->startTranslations();
        QLXReportData::to()->initConfig();
        // The window installs the real dialogs; the fake goes in after it.
        m_window = std::make_unique<KitWindow>();
        auto fake = std::make_unique<FakeDialogs>();
        m_dialogs = fake.get();
        FileDialogs::install(std::move(fake));
        QLXCutImagePage::captureDelayMs() = 20;
        RecordSpec spec;
        spec.rows = 4;
        const QString path = QDir(m_env->docsDir()).filePath(QStringLiteral("rec.tsv"));
        QVERIFY(RecordGenerator::write(path, spec));
        m_record = qlxCreateHistoryData(QLXAppType::slm, QStringLiteral("rec"), spec.sn, path);
        QVERIFY(m_record && m_record->loadFile(path));
        m_record->historyCfg->list.clear(); // the report goes without a charts panel
    }
    void cleanup()
    {
        BackgroundWriter::instance().waitForAll(); // a row's report ends with it
        FileDialogs::install(nullptr);
        m_record.reset();
        m_window.reset();
        m_env.reset();
    }

    void writesTheFileAskedAbout_data();
    void writesTheFileAskedAbout();
    void aNameNotWrittenAsTypedIsTold_data();
    void aNameNotWrittenAsTypedIsTold();
};

void TstSaveNames::writesTheFileAskedAbout_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<There>("there");
    QTest::addColumn<QString>("written");
    const QStringList names{"x", "x.pdf", "x.PDF", "P1.5m", "y.txt", "2026.10.25", "名字.", longName()};
    for (const auto &[kind, ext] :
         {std::pair{Kind::png, QStringLiteral("png")}, std::pair{Kind::csv, QStringLiteral("csv")},
          std::pair{Kind::pdf, QStringLiteral("pdf")}}) {
        for (const QString &typed : names) {
            QString written = typed;
            while (written.endsWith(QLatin1Char('.')))
                written.chop(1);
            if (!written.endsWith(QLatin1Char('.') + ext, Qt::CaseInsensitive))
                written += QLatin1Char('.') + ext;
            // Fitted, with room for the temporary name written beside it.
            written = QLXFunctions::fitFileName(written, 248);
            const QString shown = typed == longName() ? QStringLiteral("250 bytes") : typed;
            for (const auto &[there, what] :
                 {std::pair{There::nothing, "no file"}, std::pair{There::written, "the file written exists"},
                  std::pair{There::typed, "the typed file exists"}})
                QTest::addRow("%s: %s, %s", qPrintable(ext), qPrintable(shown), what)
                    << kind << typed << there << written;
        }
    }
}

void TstSaveNames::writesTheFileAskedAbout()
{
    QFETCH(Kind, kind);
    QFETCH(QString, typed);
    QFETCH(There, there);
    QFETCH(QString, written);
    const QString ext = kind == Kind::png   ? QStringLiteral("png")
                        : kind == Kind::csv ? QStringLiteral("csv")
                                            : QStringLiteral("pdf");
    QDir dir(m_env->docsDir());
    QVERIFY(dir.mkpath(QStringLiteral("out")) && dir.cd(QStringLiteral("out")));
    // What a save that cut the name at its last dot would hit, and the file of the row.
    QStringList held;
    if (const QString cut = cutAtLastDot(typed, ext); cut != written && cut != typed)
        held << cut;
    if (there == There::written)
        held << written;
    if (there == There::typed)
        held << typed;
    for (const QString &name : held)
        QVERIFY(writeTestFile(dir.filePath(name), "KEEP ME " + name.toUtf8()));
    const QMap<QString, QByteArray> before = folderContent(dir);
    const bool exists = before.contains(written);
    const QStringList question = exists ? QStringList{dir.filePath(written)} : QStringList{};
    m_dialogs->typed = dir.filePath(typed);

    if (exists) {
        // "否" goes back to the dialog, offering what was typed there; "取消" ends the save.
        for (Replace answer : {Replace::chooseAgain, Replace::cancel}) {
            m_dialogs->suggestions.clear();
            m_dialogs->asked.clear();
            m_dialogs->answers = {answer};
            const auto done = save(kind);
            QTRY_VERIFY(*done);
            QCOMPARE(m_dialogs->asked, question);
            QCOMPARE(m_dialogs->suggestions.size(), answer == Replace::chooseAgain ? 2 : 1);
            if (answer == Replace::chooseAgain)
                QCOMPARE(m_dialogs->suggestions.at(1), dir.filePath(typed));
            // A picture's saving panel would be open by now, a report written.
            QVERIFY(m_window->overlay->openPanelKeys().isEmpty());
            QCOMPARE(folderContent(dir), before);
        }
    }

    // "是", or no question where nothing is in the way.
    m_dialogs->suggestions.clear();
    m_dialogs->asked.clear();
    m_dialogs->answers = {Replace::replace};
    const auto done = save(kind);
    QTRY_VERIFY(*done);
    QCOMPARE(m_dialogs->asked, question);
    const QByteArray head = kind == Kind::png   ? QByteArray("\x89PNG")
                            : kind == Kind::csv ? QByteArray("Time,LAF\n")
                                                : QByteArray("%PDF");
    QTRY_VERIFY2_WITH_TIMEOUT(folderContent(dir).value(written).startsWith(head), qPrintable(written), 10000);
    QTRY_VERIFY(m_window->overlay->openPanelKeys().isEmpty());
    QMap<QString, QByteArray> after = folderContent(dir);
    after.remove(written);
    QMap<QString, QByteArray> others = before;
    others.remove(written);
    QCOMPARE(after, others); // byte for byte, and nothing beside them
}

void TstSaveNames::aNameNotWrittenAsTypedIsTold_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("folders"); // in the folder before the save
    QTest::addColumn<QString>("written");     // "": nothing is written
    QTest::addColumn<QString>("told");        // "": nothing is told
    QTest::addColumn<QString>("toast");       // the failure shown after the write, "" for none
    for (const auto &[k, e] :
         {std::pair{Kind::png, QStringLiteral("png")}, std::pair{Kind::csv, QStringLiteral("csv")},
          std::pair{Kind::pdf, QStringLiteral("pdf")}}) {
        const Kind kind = k;
        const QString ext = e;
        const QString dotExt = QLatin1Char('.') + ext;
        auto row = [&](const char *what) -> QTestData & {
            return QTest::addRow("%s: %s", qPrintable(ext), what) << kind;
        };
        row("spaces at the end") << "y  " << QStringList{} << "y" + dotExt << ""
                                 << "";
        row("a dot at the end") << "x." << QStringList{} << "x" + dotExt << ""
                                << "";
        row("only the extension") << dotExt << QStringList{} << ""
                                  << "请输入文件名，不能只有扩展名"
                                  << "";
        row("a folder of the name written") << "D" << QStringList{"D" + dotExt} << ""
                                            << "D" + dotExt + " 是文件夹，请输入其他名称"
                                            << "";
        row("a folder of the name typed") << "D" + dotExt << QStringList{"D" + dotExt} << ""
                                          << "D" + dotExt + " 是文件夹，请输入其他名称"
                                          << "";
        for (const QString &name : {QString(248, QLatin1Char('n')), QString(83, QChar(0x58F0))}) {
            const QString fitted = QLXFunctions::fitFileName(name + dotExt, 248);
            QTest::addRow("%s: %d characters, %d bytes", qPrintable(ext), int(name.size()),
                          int(name.toUtf8().size()))
                << kind << name << QStringList{} << fitted << "文件名过长，将保存为 " + fitted << "";
        }
        row("a folder that is not there") << "newdir/sub/x" << QStringList{} << ""
                                          << ""
                                          << "无法保存文件 x" + dotExt + ": 文件夹不存在";
    }
}

void TstSaveNames::aNameNotWrittenAsTypedIsTold()
{
    QFETCH(Kind, kind);
    QFETCH(QString, typed);
    QFETCH(QStringList, folders);
    QFETCH(QString, written);
    QFETCH(QString, told);
    QFETCH(QString, toast);
    QStringList toasts;
    UiHooks &hooks = UiHooks::instance();
    const auto shown = std::pair{hooks.toast, hooks.lastingToast};
    const auto restore = qScopeGuard([&] { std::tie(hooks.toast, hooks.lastingToast) = shown; });
    hooks.toast = hooks.lastingToast = [&toasts](const QString &text, int) { toasts << text; };
    QDir dir(m_env->docsDir());
    QVERIFY(dir.mkpath(QStringLiteral("out")) && dir.cd(QStringLiteral("out")));
    for (const QString &folder : folders)
        QVERIFY(dir.mkpath(folder));
    m_dialogs->typed = dir.filePath(typed);

    const auto done = save(kind);
    QTRY_VERIFY(*done);
    QCOMPARE(m_dialogs->told, told.isEmpty() ? QStringList{} : QStringList{told});
    // A refused name brings the dialog back with what was typed; here the user then gives up.
    const bool refused = written.isEmpty() && toast.isEmpty();
    QCOMPARE(m_dialogs->suggestions.size(), refused ? 2 : 1);
    if (refused)
        QCOMPARE(m_dialogs->suggestions.at(1), dir.filePath(typed));
    QCOMPARE(m_dialogs->asked, QStringList{}); // never "replace?" about a folder
    if (!written.isEmpty()) {
        QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo(dir.filePath(written)).isFile(), qPrintable(written), 10000);
        QTRY_VERIFY(m_window->overlay->openPanelKeys().isEmpty());
    }
    if (!toast.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(toasts.filter(QStringLiteral("无法保存")), QStringList{toast}, 10000);
    QTRY_VERIFY(m_window->overlay->openPanelKeys().isEmpty());
    // Nothing else appears: no other file, and no folder the user did not make.
    QStringList expected = folders;
    if (!written.isEmpty())
        expected << written;
    expected.sort();
    QCOMPARE(dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name), expected);
}

QTEST_MAIN(TstSaveNames)
#include "tst_save_names.moc"
