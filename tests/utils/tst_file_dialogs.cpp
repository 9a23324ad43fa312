// The window's file dialogs give what the user picked, and nothing when cancelled.
#include "kit_test_util.h"
#include "platform/ui_hooks.h"
#include "support/started_task.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

static void writeFile(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

class TstFileDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void givesThePickedPath_data();
    void givesThePickedPath();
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
    if (kind == 1)
        writeFile(file);

    FileDialogs *d = FileDialogs::instance();
    const QString title = QStringLiteral("Pick");
    std::shared_ptr<std::optional<QString>> picked;
    std::shared_ptr<std::optional<QStringList>> pickedList;
    if (kind == 0)
        picked = startTask(d->saveFile(title, QStringLiteral("name.pdf"), QStringLiteral("pdf")));
    else if (kind == 1)
        pickedList = startTask(d->openFiles({QStringLiteral("pdf")}));
    else
        picked = startTask(d->chooseFolder(title));

    QFileDialog *dlg = nullptr;
    QTRY_VERIFY((dlg = kw.window->findChild<QFileDialog *>()) && dlg->isVisible());
    dlg->setOption(QFileDialog::DontUseNativeDialog);
    const QString target = kind == 2 ? dir.path() : file;
    if (kind == 2)
        dlg->setDirectory(target);
    else
        dlg->selectFile(target);
    if (accept)
        QMetaObject::invokeMethod(dlg, "accept");
    else
        dlg->reject();
    QTRY_VERIFY(picked ? picked->has_value() : pickedList->has_value());

    const QString got = picked ? **picked : (**pickedList).value(0);
    QCOMPARE(got, accept ? target : QString());
    // The dialog is gone afterwards.
    QTRY_VERIFY(!kw.window->findChild<QFileDialog *>());
}

QTEST_MAIN(TstFileDialogs)
#include "tst_file_dialogs.moc"
