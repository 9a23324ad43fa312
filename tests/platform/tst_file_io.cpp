// The one file writer on a real small disk: a save that cannot be written
// leaves the old file as it was and says why, in the user's language.
#include "cfg/qlx_config.h"
#include "platform/file_io.h"
#include "platform/ui_hooks.h"
#include "support/small_fs.h"
#include "support/started_task.h"
#include "support/test_env.h"
#include "utils/qlx_functions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

// QTest::addColumn and QFETCH carry row values as QVariant, so each enum used as a column is
// registered. The macro has to stand at global scope, which is why the two enums below are
// registered only after their unnamed namespace has closed.
Q_DECLARE_METATYPE(FileIo::SaveMode)

namespace {
// fullDisk and readOnlyDisk are set up before the save under test. fillsUpWhileWriting needs no
// setup: there the data itself must be larger than the space left on the small disk.
enum class Fault { fullDisk, fillsUpWhileWriting, readOnlyDisk };
enum class Writer { saveToFile, saveStream, keepBadCopy, copyFile, throughLink };

// A save dialog that remembers the name it was offered and takes it.
class SeenNameDialogs : public FileDialogs
{
public:
    QString seenName;
    QCoro::Task<QStringList> openFiles(QStringList) override { co_return QStringList(); }
    // Nothing in the body suspends, so the name is recorded as soon as the coroutine runs. Handing
    // the same name back counts as the user accepting the suggestion.
    QCoro::Task<QString> saveFile(QString, QString name, QString) override
    {
        seenName = name;
        co_return name;
    }
    QCoro::Task<QString> chooseFolder(QString) override { co_return QString(); }
};
} // namespace
Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Writer)

class TstFileIo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before every test function and every data row, so a language set by one
    // test or a file left by one row does not reach the next.
    void init()
    {
        env = std::make_unique<TestEnv>();
        env->startTranslations();
    }
    void cleanup() { env.reset(); }

    void failedSaveKeepsTheOldFile_data();
    void failedSaveKeepsTheOldFile();
    void folderWithoutWritePermission();
    void failureTextFallsBackToTheSystemsWords();
    void nameLongerThanTheFileSystemAllows();
    void everySafeSaveSyncsTheFolderAfterItsRename_data();
    void everySafeSaveSyncsTheFolderAfterItsRename();
    void copyOfAMissingFileSaysWhatIsMissing_data();
    void copyOfAMissingFileSaysWhatIsMissing();

private:
    std::unique_ptr<TestEnv> env;
};

void TstFileIo::failedSaveKeepsTheOldFile_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("size");
    QTest::addColumn<FileIo::SaveMode>("mode");
    QTest::addColumn<QString>("message");
    const QString full = QStringLiteral("无法保存文件 usrConfig.cfg: 磁盘空间不足");
    const QString readOnly = QStringLiteral("无法保存文件 usrConfig.cfg: 磁盘为只读");
    // Sizes the fault was seen with: kept in the write buffer, and beyond it.
    QTest::newRow("full disk, 37 bytes") << Fault::fullDisk << 37 << FileIo::SaveMode::plain << full;
    QTest::newRow("full disk, 819 bytes, synced")
        << Fault::fullDisk << 819 << FileIo::SaveMode::durable << full;
    QTest::newRow("full disk, 9000 bytes") << Fault::fullDisk << 9000 << FileIo::SaveMode::plain << full;
    QTest::newRow("disk fills up while writing 200 KiB")
        << Fault::fillsUpWhileWriting << 200 * 1024 << FileIo::SaveMode::durable << full;
    QTest::newRow("read-only disk, 37 bytes")
        << Fault::readOnlyDisk << 37 << FileIo::SaveMode::plain << readOnly;
    QTest::newRow("read-only disk, 200 KiB")
        << Fault::readOnlyDisk << 200 * 1024 << FileIo::SaveMode::durable << readOnly;
}

void TstFileIo::failedSaveKeepsTheOldFile()
{
    QFETCH(Fault, fault);
    QFETCH(int, size);
    QFETCH(FileIo::SaveMode, mode);
    // Each row gets its own small file system, because filling it or making it read-only would
    // spoil it for the rows that follow.
    SmallFileSystem fs;
    REQUIRE_SMALL_FS(fs);
    const QString path = fs.filePath(QStringLiteral("usrConfig.cfg"));
    const QByteArray old = R"({"logLevel":0,"language":1,"theme":0})";
    // The old file has to be written while the disk still takes data; after the fault is in place
    // there would be nothing to preserve.
    QVERIFY(FileIo::saveToFile(path, old));
    if (fault == Fault::fullDisk)
        QVERIFY(fs.fill());
    if (fault == Fault::readOnlyDisk)
        QVERIFY(fs.makeReadOnly());
    // Listed after the fault is set up, so that whatever the setup itself adds is part of the
    // expected list. Hidden files are included because a leftover temporary file could have a name
    // starting with a dot.
    const QStringList before = QDir(fs.path()).entryList(QDir::Files | QDir::Hidden);

    FileIo::SaveError error;
    QVERIFY(!FileIo::saveToFile(path, QByteArray(size, 'n'), &error, mode));
    QCOMPARE(readTestFile(path), old);
    // No temporary file is left behind either.
    QCOMPARE(QDir(fs.path()).entryList(QDir::Files | QDir::Hidden), before);
    // QTEST compares with the "message" column of the current row, so the expected text changes
    // with the fault.
    QTEST(QLXFunctions::saveErrorText(path, error), "message");
}

void TstFileIo::folderWithoutWritePermission()
{
    const QString folder = QDir(env->docsDir()).filePath(QStringLiteral("locked"));
    const QString path = QDir(folder).filePath(QStringLiteral("report.pdf"));
    QVERIFY(writeTestFile(path, "old"));
    // Without the write bit the folder can still be entered and its files read, but no entry can
    // be added or renamed. report.pdf itself stays writable, so it is the temporary file beside it
    // that cannot be made.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QFile probe(QDir(folder).filePath(QStringLiteral("probe")));
    if (probe.open(QIODevice::WriteOnly)) { // root writes anyway
        probe.remove();
        // QSKIP leaves the function at once, so the write permission has to be given back before
        // it.
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QSKIP("this user may write into any folder");
    }
    FileIo::SaveError error;
    QVERIFY(!FileIo::saveToFile(path, QByteArray(5000, 'n'), &error));
    // Restored ahead of the comparisons, since a failed one returns immediately and would leave
    // behind a folder whose contents cannot be deleted.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(readTestFile(path), QByteArray("old"));
    QCOMPARE(QLXFunctions::saveErrorText(path, error),
             QStringLiteral("无法保存文件 report.pdf: 没有写入权限"));
}

void TstFileIo::failureTextFallsBackToTheSystemsWords()
{
    // A folder that cannot be made because a file has its name.
    QVERIFY(writeTestFile(QDir(env->docsDir()).filePath(QStringLiteral("plain")), "x"));
    const QString path = QDir(env->docsDir()).filePath(QStringLiteral("plain/chart.csv"));
    FileIo::SaveError error;
    QVERIFY(!FileIo::saveToFile(path, "a,b", &error));
    QCOMPARE(QLXFunctions::saveErrorText(path, error),
             QStringLiteral("无法保存文件 chart.csv: 文件夹不存在"));
    env->startConfig()->usrConfig->language.set(1);
    // The same error object gives the text in another language: the words are chosen when
    // saveErrorText is called, not when the save fails.
    QCOMPARE(QLXFunctions::saveErrorText(path, error),
             QStringLiteral("Could not save file chart.csv: the folder does not exist"));
    // A reason we have no words of our own for: our general words in the UI
    // language, the system's after them.
    FileIo::SaveError other;
    // Only code and text are set, so reason keeps its default value and the general wording has to
    // be used.
    other.code = std::make_error_code(std::errc::too_many_files_open);
    other.text = QStringLiteral("Too many open files");
    QCOMPARE(QLXFunctions::saveErrorText(path, other),
             QStringLiteral("Could not save file chart.csv: system error (Too many open files)"));
    env->startConfig()->usrConfig->language.set(0);
    QCOMPARE(QLXFunctions::saveErrorText(path, other),
             QStringLiteral("无法保存文件 chart.csv: 系统错误 (Too many open files)"));
    // With no system text the brackets must go as well, not stay behind empty.
    other.text.clear();
    QCOMPARE(QLXFunctions::saveErrorText(path, other), QStringLiteral("无法保存文件 chart.csv: 系统错误"));
}

void TstFileIo::nameLongerThanTheFileSystemAllows()
{
    env->startConfig();
    // 83 Chinese characters and the suffix: 272 bytes, over the limit of 255.
    const QString name =
        QStringLiteral("噪声监测报告-") + QString(83, QChar(0x58F0)) + QStringLiteral(".pdf");
    // The limit counts bytes, not characters. The name has 7 + 83 + 4 = 94 characters, but each
    // Chinese one takes three bytes in UTF-8: 19 + 249 + 4 = 272.
    QVERIFY(name.toUtf8().size() > 255);
    const QString path = QDir(env->docsDir()).filePath(name);
    FileIo::SaveError error;
    QVERIFY(!FileIo::saveToFile(path, "%PDF", &error));
    QCOMPARE(error.reason, FileIo::SaveFailure::nameTooLong);
    QCOMPARE(QLXFunctions::saveErrorText(path, error),
             QStringLiteral("无法保存文件 ") + name + QStringLiteral(": 文件名过长"));
    env->startConfig()->usrConfig->language.set(1);
    QVERIFY(QLXFunctions::saveErrorText(path, error).endsWith(QStringLiteral(": the file name is too long")));
    // The name the save dialog suggests for it is one the disk takes, with
    // the temporary file written beside it first.
    auto dialogs = std::make_unique<SeenNameDialogs>();
    // The plain pointer is taken before the move, as ownership then passes to FileDialogs. It is
    // not to be used after install(nullptr), so the name is copied out first.
    SeenNameDialogs *fake = dialogs.get();
    FileDialogs::install(std::move(dialogs));
    // The name is read on the next line, so the picker must have reached the dialog by the time
    // startTask returns.
    startTask(QLXFunctions::saveFilePicker(name, QStringLiteral("pdf")));
    const QString suggested = fake->seenName;
    FileDialogs::install(nullptr);
    QVERIFY(suggested.size() < name.size());
    // Being shorter is not enough: a name just under the limit could still fail once the temporary
    // file's longer name is needed. Only a real save shows that both fit.
    QVERIFY2(FileIo::saveToFile(QDir(env->docsDir()).filePath(suggested), "%PDF", &error),
             qPrintable(error.text));
}

void TstFileIo::everySafeSaveSyncsTheFolderAfterItsRename_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::newRow("save") << Writer::saveToFile;
    QTest::newRow("save piece by piece") << Writer::saveStream;
    QTest::newRow("copy of a file that did not load") << Writer::keepBadCopy;
    QTest::newRow("copy of a record") << Writer::copyFile;
    QTest::newRow("save through a link: the target's folder") << Writer::throughLink;
}

void TstFileIo::everySafeSaveSyncsTheFolderAfterItsRename()
{
    QFETCH(Writer, writer);
    const QDir data(env->dataDir());
    const QDir docs(env->docsDir());
    QVERIFY(writeTestFile(data.filePath(QStringLiteral("nodes.json")), "old"));
    QVERIFY(writeTestFile(docs.filePath(QStringLiteral("day.tsv")), "new"));
    // The path where the new content must appear, which depends on the writer: the file itself,
    // its ".bad" neighbour, or a record in a folder that this test does not create beforehand.
    QString written = data.filePath(QStringLiteral("nodes.json"));
    if (writer == Writer::keepBadCopy)
        written += QStringLiteral(".bad");
    if (writer == Writer::copyFile)
        written = data.filePath(QStringLiteral("Site A/day.tsv"));
    if (writer == Writer::throughLink) {
        QVERIFY(writeTestFile(docs.filePath(QStringLiteral("kept/nodes.json")), "old"));
        // QFile::link does not replace an existing file, so the plain nodes.json has to make way
        // for the link.
        QVERIFY(QFile::remove(written));
        QVERIFY(QFile::link(docs.filePath(QStringLiteral("kept/nodes.json")), written));
    }
    // What the file held when its folder was synced.
    QStringList synced;
    QByteArray heldAtSync;
    FileIo::setFolderSyncObserver([&](const QString &folder, bool ok) {
        synced << folder;
        // Reading at this moment proves the order. If the folder were synced before the rename,
        // the path would still give "old", or nothing where the file is new.
        heldAtSync = readTestFile(written);
        QVERIFY(ok);
    });
    bool saved = false;
    switch (writer) {
    case Writer::saveToFile:
    case Writer::throughLink:
        // This call asks for durable explicitly. The stream and the two copies are given no mode
        // here and are still expected to sync.
        saved = FileIo::saveToFile(written, "new", nullptr, FileIo::SaveMode::durable);
        break;
    case Writer::saveStream: {
        FileIo::SaveStream stream(written);
        // The chain stops at the first step that fails, so commit is reached only when both
        // pieces, "ne" and "w", were accepted.
        saved = stream.open() && stream.write("ne", 2) && stream.write("w", 1) && stream.commit();
        break;
    }
    case Writer::keepBadCopy:
        // The source is rewritten so that the copy holds "new" like the other writers' results,
        // and one comparison at the end serves all rows.
        QVERIFY(writeTestFile(data.filePath(QStringLiteral("nodes.json")), "new"));
        saved = FileIo::keepBadCopy(data.filePath(QStringLiteral("nodes.json")));
        break;
    case Writer::copyFile:
        saved = FileIo::copyFile(docs.filePath(QStringLiteral("day.tsv")), written);
        break;
    }
    // The observer holds references to local variables, so it is taken out before the checks below
    // can leave the function.
    FileIo::setFolderSyncObserver(nullptr);
    QVERIFY(saved);
    // Where the rename took place: for a link, beside its target.
    const QString folder = QFileInfo(QFileInfo(written).canonicalFilePath()).absolutePath();
    // Guards the link row itself: if the save had replaced the link with a plain file, the path
    // would resolve to the data folder and this would fail.
    QVERIFY(writer != Writer::throughLink ||
            folder == QFileInfo(docs.filePath(QStringLiteral("kept"))).canonicalFilePath());
    // The list must hold exactly one entry, so a second sync or one of another folder fails as
    // well.
    QCOMPARE(synced, QStringList{folder});
    QCOMPARE(heldAtSync, QByteArray("new"));
}

void TstFileIo::copyOfAMissingFileSaysWhatIsMissing_data()
{
    QTest::addColumn<QString>("from"); // below the documents folder, which holds "here/"
    QTest::addColumn<QString>("reason");
    QTest::newRow("the file is gone, its folder is there") << "here/gone.tsv"
                                                           << "系统找不到指定的文件";
    QTest::newRow("its folder is gone") << "away/gone.tsv"
                                        << "文件夹不存在";
}

void TstFileIo::copyOfAMissingFileSaysWhatIsMissing()
{
    QFETCH(QString, from);
    QFETCH(QString, reason);
    const QDir docs(env->docsDir());
    // Only "here" is made. Both rows name a missing file, but for "away/gone.tsv" the folder is
    // missing too, and the reason has to tell the two apart.
    QVERIFY(docs.mkpath(QStringLiteral("here")));
    FileIo::SaveError error;
    QVERIFY(!FileIo::copyFile(docs.filePath(from), docs.filePath(QStringLiteral("copy.tsv")), &error));
    QCOMPARE(QLXFunctions::saveFailureReason(error), reason);
    // A failed copy must not leave an empty or partial target behind.
    QVERIFY(!QFileInfo::exists(docs.filePath(QStringLiteral("copy.tsv"))));
}

QTEST_GUILESS_MAIN(TstFileIo)
#include "tst_file_io.moc"
