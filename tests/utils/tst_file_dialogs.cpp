// The window's file dialogs give what the user picked, and nothing when
// cancelled, however the dialog was closed; each leaves nothing waiting, and
// the next one opens. The save dialog asks nothing about a file that exists;
// the question about the file to be written has three answers.
#include "kit_test_util.h"
#include "platform/app_paths.h"
#include "platform/ui_hooks.h"
#include "support/started_task.h"
#include "utils/qlx_languages.h"

#include <QCoro/QCoroTask>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Makes a file of one byte. A failed QVERIFY leaves only this helper: the failure is recorded, but
// the calling test goes on.
static void writeFile(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// The dialogs run asynchronously: startTask starts a task and gives a shared result that is filled
// when the task ends. Meanwhile the test finds the dialog among the window's children, acts on it
// as a user would and polls the result. A test that goes on to another dialog first waits until
// the old one is gone, since findChild could otherwise return it again.
class TstFileDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void givesThePickedPath_data();
    void givesThePickedPath();
    void opensWhereThatKindWentLast();
    void opensInTheDocumentsFolderFirst();
    void closedByAnyRouteLeavesNothingWaiting_data();
    void closedByAnyRouteLeavesNothingWaiting();
    void replaceQuestionHasThreeAnswers_data();
    void replaceQuestionHasThreeAnswers();
    void tellWaitsUntilRead_data();
    void tellWaitsUntilRead();
};

void TstFileDialogs::givesThePickedPath_data()
{
    QTest::addColumn<int>("kind"); // 0 save, 1 open files, 2 folder
    QTest::addColumn<bool>("accept");
    QTest::newRow("save") << 0 << true;
    QTest::newRow("save cancelled") << 0 << false;
    QTest::newRow("open") << 1 << true;
    QTest::newRow("folder") << 2 << true;
    QTest::newRow("folder cancelled") << 2 << false;
}

void TstFileDialogs::givesThePickedPath()
{
    QFETCH(int, kind);
    QFETCH(bool, accept);
    KitWindow kw;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("report.pdf"));
    // Only the open dialog needs a file that is there; the save dialog is given a name not yet in
    // use.
    if (kind == 1)
        writeFile(file);

    FileDialogs *d = FileDialogs::instance();
    const QString title = QStringLiteral("Pick");
    // Only one of the two gets set: openFiles gives a list, the other calls a single path. The
    // checks below choose by whether `picked` is set.
    std::shared_ptr<std::optional<QString>> picked;
    std::shared_ptr<std::optional<QStringList>> pickedList;
    if (kind == 0)
        picked = startTask(d->saveFile(title, QStringLiteral("name.pdf"), QStringLiteral("pdf")));
    else if (kind == 1)
        pickedList = startTask(d->openFiles({QStringLiteral("pdf")}));
    else
        picked = startTask(d->chooseFolder(title));

    QFileDialog *dlg = nullptr;
    // The pointer is fetched anew on each try, since the dialog may not be there yet when the task
    // has just started.
    QTRY_VERIFY((dlg = kw.window->findChild<QFileDialog *>()) && dlg->isVisible());
    // Makes it Qt's own dialog, so that selecting and accepting from code reach its widgets and
    // not a dialog of the platform.
    dlg->setOption(QFileDialog::DontUseNativeDialog);
    const QString target = kind == 2 ? dir.path() : file;
    // A folder is picked by going into it: with nothing selected, accepting gives the folder
    // shown.
    if (kind == 2)
        dlg->setDirectory(target);
    else
        dlg->selectFile(target);
    // accept() is protected in QFileDialog, so it is called by name through the meta-object.
    if (accept)
        QMetaObject::invokeMethod(dlg, "accept");
    else
        dlg->reject();
    QTRY_VERIFY(picked ? picked->has_value() : pickedList->has_value());

    // Two dereferences: the shared pointer, then the optional. value(0) gives an empty string for
    // an empty list, so nothing picked looks the same for both types.
    const QString got = picked ? **picked : (**pickedList).value(0);
    QCOMPARE(got, accept ? target : QString());
    // The dialog is gone afterwards.
    QTRY_VERIFY(!kw.window->findChild<QFileDialog *>());
}

// Where each kind of file was last picked, the next dialog for it opens;
// each kind keeps its own folder, and a new run remembers them.
void TstFileDialogs::opensWhereThatKindWentLast()
{
    // Forgets the folders of earlier runs, on which the first checks would otherwise depend;
    // remove() takes the whole group below the key.
    QSettings(QStringLiteral("MORVANE"), QStringLiteral("Tarvik")).remove(QStringLiteral("fileDialogs"));
    auto kw = std::make_unique<KitWindow>();
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("pictures"));
    QDir(dir.path()).mkpath(QStringLiteral("tables"));
    const QString pictures = dir.filePath(QStringLiteral("pictures"));
    const QString tables = dir.filePath(QStringLiteral("tables"));

    // Saves a file of `extension` to `folder` and gives the folder the dialog opened in.
    auto save = [&](const QString &extension, const QString &folder) -> QString {
        auto picked = startTask(FileDialogs::instance()->saveFile(
            QStringLiteral("Save"), QStringLiteral("chart.") + extension, extension));
        QFileDialog *dlg = nullptr;
        // QVERIFY cannot be used in a lambda that returns a value, so a failure comes back as
        // text, which a QCOMPARE prints beside the folder it expected.
        if (!QTest::qWaitFor(
                [&] { return (dlg = kw->window->findChild<QFileDialog *>()) && dlg->isVisible(); }))
            return QStringLiteral("no dialog");
        // The folder and the suggested name are read before the selection below changes them.
        const QString openedIn = dlg->directory().absolutePath();
        const QString suggested = dlg->selectedFiles().value(0);
        dlg->setOption(QFileDialog::DontUseNativeDialog);
        dlg->selectFile(QDir(folder).filePath(QStringLiteral("chart.") + extension));
        QMetaObject::invokeMethod(dlg, "accept");
        // Waits for the dialog to go as well as for the result; the next call could otherwise find
        // this one.
        if (!QTest::qWaitFor([&] { return picked->has_value() && !kw->window->findChild<QFileDialog *>(); }))
            return QStringLiteral("not picked");
        // The suggested name sits in the folder the dialog opened in.
        if (QFileInfo(suggested).absolutePath() != openedIn)
            return QStringLiteral("name elsewhere: ") + suggested;
        return openedIn;
    };
    // `save` returns where the dialog opened, not where the file went, so the first call for a
    // kind cannot give that kind's folder yet.
    QVERIFY(save(QStringLiteral("png"), pictures) != pictures);
    QVERIFY(save(QStringLiteral("csv"), tables) != tables);
    // Not the folder used last (the tables), but the one of pictures.
    QCOMPARE(save(QStringLiteral("png"), pictures), pictures);
    QCOMPARE(save(QStringLiteral("csv"), tables), tables);

    // The next run of the program: the folders are in the settings file.
    QFile stored(QSettings(QStringLiteral("MORVANE"), QStringLiteral("Tarvik")).fileName());
    QVERIFY(stored.open(QIODevice::ReadOnly));
    // Searched in the file itself: QSettings objects in one process share their values in memory
    // and would show the folder before it was written.
    QVERIFY(stored.readAll().contains(pictures.toUtf8()));
    // The new window is made before the old one is destroyed. `save` holds kw by reference and so
    // looks in the new window from here on.
    kw = std::make_unique<KitWindow>();
    // Opens in pictures, as remembered, but picks in tables; the next call then opens in tables,
    // so the latest pick replaces the folder.
    QCOMPARE(save(QStringLiteral("png"), tables), pictures);
    QCOMPARE(save(QStringLiteral("png"), tables), tables);
}

// Before a kind was ever used, and after its folder went away, the dialog
// opens in the user's documents, not in the folder the program runs in.
void TstFileDialogs::opensInTheDocumentsFolderFirst()
{
    QSettings(QStringLiteral("MORVANE"), QStringLiteral("Tarvik")).remove(QStringLiteral("fileDialogs"));
    QTemporaryDir dir;
    const QString documents = dir.filePath(QStringLiteral("documents"));
    const QString reports = dir.filePath(QStringLiteral("reports"));
    QVERIFY(QDir().mkpath(documents) && QDir().mkpath(reports));
    AppPaths::setDocumentsDir(documents);
    // The folder is set for the whole process, so the guard clears it again even when a failed
    // check leaves the test early.
    const auto restore = qScopeGuard([] { AppPaths::setDocumentsDir(QString()); });
    // Were the two the same, a dialog that opened in the current folder would pass too.
    QVERIFY(QDir::currentPath() != documents);
    KitWindow kw;

    // Opens the dialog, gives the folder it opened in and picks `pick` (or cancels).
    auto openedIn = [&](bool save, const QString &pick) -> QString {
        std::shared_ptr<std::optional<QString>> saved;
        std::shared_ptr<std::optional<QStringList>> opened;
        // Saving asks for pdf and opening for tsv, so each way is tried with a kind that has no
        // folder yet.
        if (save)
            saved = startTask(FileDialogs::instance()->saveFile(
                QStringLiteral("Save"), QStringLiteral("r.pdf"), QStringLiteral("pdf")));
        else
            opened = startTask(FileDialogs::instance()->openFiles({QStringLiteral("tsv")}));
        QFileDialog *dlg = nullptr;
        if (!QTest::qWaitFor(
                [&] { return (dlg = kw.window->findChild<QFileDialog *>()) && dlg->isVisible(); }))
            return QStringLiteral("no dialog");
        const QString folder = dlg->directory().absolutePath();
        dlg->setOption(QFileDialog::DontUseNativeDialog);
        // An empty `pick` means cancel.
        if (pick.isEmpty()) {
            dlg->reject();
        } else {
            dlg->selectFile(pick);
            QMetaObject::invokeMethod(dlg, "accept");
        }
        if (!QTest::qWaitFor([&] {
                return (saved ? saved->has_value() : opened->has_value()) &&
                       !kw.window->findChild<QFileDialog *>();
            }))
            return QStringLiteral("not closed");
        return folder;
    };
    // Two cancelled dialogs remember nothing, so the third call still opens in documents. It picks
    // in reports, which shows only in the fourth call. The file r.pdf is never written: naming it
    // is enough for its folder to be remembered.
    QCOMPARE(openedIn(true, QString()), documents);
    QCOMPARE(openedIn(false, QString()), documents);
    QCOMPARE(openedIn(true, QDir(reports).filePath(QStringLiteral("r.pdf"))), documents);
    QCOMPARE(openedIn(true, QString()), reports);
    // The folder of the last report was removed: back to the documents.
    QVERIFY(QDir(reports).removeRecursively());
    QCOMPARE(openedIn(true, QString()), documents);
}

void TstFileDialogs::closedByAnyRouteLeavesNothingWaiting_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("picked");
    QTest::newRow("saved") << "save" << true;
    // Its question would be about the name typed, which need not be the
    // one written: the caller asks.
    QTest::newRow("a file that exists: given without a question") << "existing" << true;
    QTest::newRow("cancel button") << "cancel" << false;
    QTest::newRow("escape") << "escape" << false;
    QTest::newRow("title bar close") << "close" << false;
    // Told twice before the wait resumes, as a dialog closed after a
    // question of its own does.
    QTest::newRow("finished twice") << "twice" << false;
    // No button or key is involved: the dialog is deleted while the task waits, and the task still
    // has to end, with an empty path.
    QTest::newRow("dialog destroyed") << "destroy" << false;
}

void TstFileDialogs::closedByAnyRouteLeavesNothingWaiting()
{
    QFETCH(QString, route);
    QFETCH(bool, picked);
    KitWindow kw;
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("report.pdf"));
    writeFile(existing);
    auto open = [&kw]() -> QFileDialog * {
        QFileDialog *dlg = nullptr;
        (void)QTest::qWaitFor(
            [&] { return (dlg = kw.window->findChild<QFileDialog *>()) && dlg->isVisible(); });
        return dlg;
    };
    auto first = startTask(FileDialogs::instance()->saveFile(
        QStringLiteral("Save"), QStringLiteral("report.pdf"), QStringLiteral("pdf")));
    QFileDialog *dlg = open();
    QVERIFY(dlg);
    dlg->setOption(QFileDialog::DontUseNativeDialog);
    dlg->setDirectory(dir.path());
    // The cancelling routes have a file selected too, so a dialog that gave its selection in spite
    // of being cancelled would fail the comparison with an empty path.
    const QString target =
        route == QLatin1String("save") ? dir.filePath(QStringLiteral("new.pdf")) : existing;
    dlg->selectFile(target);
    // Closes a message box with Escape and counts it. Without it, an unexpected question would
    // hold accept() in its own event loop and the test would hang; with it, the count checked
    // below is no longer 0.
    MessageBoxAnswerer no(kw.window.get(), Qt::Key_Escape);
    if (route == QLatin1String("save") || route == QLatin1String("existing")) {
        QMetaObject::invokeMethod(dlg, "accept");
    } else if (route == QLatin1String("cancel")) {
        // Clicks the dialog's real button, which can be found because Qt's own dialog was chosen
        // above.
        QDialogButtonBox *buttons = dlg->findChild<QDialogButtonBox *>();
        QVERIFY(buttons && buttons->button(QDialogButtonBox::Cancel));
        QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    } else if (route == QLatin1String("escape")) {
        QTest::keyClick(dlg, Qt::Key_Escape);
    } else if (route == QLatin1String("close")) {
        dlg->close();
    } else if (route.endsWith(QLatin1String("twice"))) {
        dlg->reject();
        dlg->reject();
    } else if (route == QLatin1String("destroy")) {
        // `dlg` dangles from here until open() sets it again for the second dialog.
        delete dlg;
    }
    QTRY_VERIFY(first->has_value());
    QCOMPARE(**first, picked ? target : QString());
    QTRY_VERIFY(!kw.window->findChild<QFileDialog *>());
    QCOMPARE(no.answered, 0);
    // Runs what the first dialog may have left in the event queue, so that a second resumption of
    // the finished task would happen here and not during the next dialog.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    // The next dialog opens and gives its pick.
    auto second = startTask(FileDialogs::instance()->saveFile(QStringLiteral("Save"), QStringLiteral("b.pdf"),
                                                              QStringLiteral("pdf")));
    dlg = open();
    QVERIFY(dlg);
    dlg->setOption(QFileDialog::DontUseNativeDialog);
    // Picked by its full path, so the result does not depend on the folder this dialog opened in.
    dlg->selectFile(dir.filePath(QStringLiteral("b.pdf")));
    QMetaObject::invokeMethod(dlg, "accept");
    QTRY_VERIFY(second->has_value());
    QCOMPARE(**second, dir.filePath(QStringLiteral("b.pdf")));
    QTRY_VERIFY(!kw.window->findChild<QFileDialog *>());
}

// A route is either the text of the button to click or one of the words escape, enter and window,
// which are handled apart. Language 0 is Chinese, 1 is English.
void TstFileDialogs::replaceQuestionHasThreeAnswers_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("answer"); // FileDialogs::Replace
    using R = FileDialogs::Replace;
    QTest::newRow("是") << "是" << 0 << int(R::replace);
    QTest::newRow("否: back to the dialog") << "否" << 0 << int(R::chooseAgain);
    QTest::newRow("取消") << "取消" << 0 << int(R::cancel);
    QTest::newRow("Yes, in English") << "Yes" << 1 << int(R::replace);
    QTest::newRow("escape") << "escape" << 0 << int(R::cancel);
    // Enter takes the answer that replaces nothing.
    QTest::newRow("enter") << "enter" << 0 << int(R::chooseAgain);
    QTest::newRow("its window gone") << "window" << 0 << int(R::cancel);
}

void TstFileDialogs::replaceQuestionHasThreeAnswers()
{
    QFETCH(QString, route);
    QFETCH(int, language);
    QFETCH(int, answer);
    // Only its address counts: the language is published under it and withdrawn under the same
    // one.
    const int owner = 0;
    QLXSettingsLanguage::publish(&owner, language);
    // Declared before the window, so it runs after the window is gone, and also when a check
    // fails.
    const auto restore = qScopeGuard([&] { QLXSettingsLanguage::withdraw(&owner); });
    // Held by pointer so that the window route can destroy it while the question is open.
    auto kw = std::make_unique<KitWindow>();
    // Only the last part, P1.5m.csv, appears in the question, with its inner dot kept.
    const QString path = QStringLiteral("/somewhere/P1.5m.csv");
    auto asked = startTask(FileDialogs::instance()->askReplace(path));
    QMessageBox *box = nullptr;
    QTRY_VERIFY((box = kw->window->findChild<QMessageBox *>()) && box->isVisible());
    QCOMPARE(box->windowTitle(), language ? QStringLiteral("Save") : QStringLiteral("保存"));
    QCOMPARE(box->text(), language ? QStringLiteral("P1.5m.csv already exists. Do you want to replace it?")
                                   : QStringLiteral("P1.5m.csv 已存在, 是否替换?"));
    // As plain text, a file name that contains markup characters is shown as it is.
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QStringList texts;
    for (QAbstractButton *b : box->buttons())
        texts << b->text();
    // The order of the buttons differs between platforms, so both lists are sorted and only the
    // texts themselves are compared.
    texts.sort();
    QStringList expected = language ? QStringList{"Cancel", "No", "Yes"} : QStringList{"取消", "否", "是"};
    expected.sort();
    QCOMPARE(texts, expected);
    QCOMPARE(asked->has_value(), false);
    if (route == QLatin1String("escape")) {
        QTest::keyClick(box, Qt::Key_Escape);
    } else if (route == QLatin1String("enter")) {
        QTest::keyClick(box, Qt::Key_Return);
    } else if (route == QLatin1String("window")) {
        // The box is a child of the window and goes with it. `box` is not used after this, and the
        // last check is skipped because kw is now null.
        kw.reset();
    } else {
        for (QAbstractButton *b : box->buttons())
            if (b->text() == route)
                QTest::mouseClick(b, Qt::LeftButton);
    }
    QTRY_VERIFY(asked->has_value());
    QCOMPARE(int(**asked), answer);
    if (kw)
        QTRY_VERIFY(!kw->window->findChild<QMessageBox *>());
}

void TstFileDialogs::tellWaitsUntilRead_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("chinese") << 0;
    QTest::newRow("english") << 1;
}

// Why a name was not taken is told in a box of the window, as plain text,
// and the save goes on only once the user has closed it.
void TstFileDialogs::tellWaitsUntilRead()
{
    QFETCH(int, language);
    const int owner = 0;
    QLXSettingsLanguage::publish(&owner, language);
    const auto restore = qScopeGuard([&] { QLXSettingsLanguage::withdraw(&owner); });
    KitWindow kw;
    // QMessageBox guesses the format by default and would take this for markup, showing D.csv in
    // bold without the tags. text() returns the same string either way, so the format is checked
    // as well.
    const QString text = QStringLiteral("<b>D.csv</b> is a folder");
    auto told = startTask(FileDialogs::instance()->tell(text));
    QMessageBox *box = nullptr;
    QTRY_VERIFY((box = kw.window->findChild<QMessageBox *>()) && box->isVisible());
    QCOMPARE(box->windowTitle(), language ? QStringLiteral("Save") : QStringLiteral("保存"));
    QCOMPARE(box->text(), text);
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QCOMPARE(box->buttons().size(), 1);
    QCOMPARE(box->buttons().first()->text(), language ? QStringLiteral("OK") : QStringLiteral("确定"));
    // Gives the event loop time to run: a task that did not wait for the box would have set its
    // flag by now.
    QTest::qWait(20);
    QVERIFY(!*told);
    QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
    QTRY_VERIFY(*told);
    QTRY_VERIFY(!kw.window->findChild<QMessageBox *>());
}

// Runs the slots under a QApplication, which the widgets need; a test with rows runs once for each
// row.
QTEST_MAIN(TstFileDialogs)
#include "tst_file_dialogs.moc"
