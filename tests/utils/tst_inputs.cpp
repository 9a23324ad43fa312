// Commit rules of the labelled inputs and the search field.

#include "kit_test_util.h"

#include "platform/ui_hooks.h"
#include "support/test_env.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/widgets/qlx_input_boxes.h"

#include <QVBoxLayout>

namespace {
// Drives the labelled inputs and the search field with simulated keys and clicks, then compares
// the text in the field, the bound observable and the strings handed to the callback. Each test
// builds its own Fixture, adds boxes to that window, puts the focus in a field and types. The
// empty widget beside the boxes is there to be clicked: this takes the focus away and so brings on
// a commit.
struct Fixture
{
    // Declared before the window, so it is set up first and torn down after the window and its
    // boxes are gone.
    TestEnv env;
    KitWindow kw;
    QWidget *elsewhere = nullptr;
    QVBoxLayout *layout = nullptr;
    Fixture()
    {
        env.startTranslations();
        layout = new QVBoxLayout(kw.window.get());
        elsewhere = new QWidget(kw.window.get());
        elsewhere->setFixedSize(200, 100);
        layout->addWidget(elsewhere);
        kw.window->activateWindow();
        (void)QTest::qWaitForWindowActive(kw.window.get());
    }
    // The layout hands the box to the window, which then deletes it. Events are run once so that
    // the box has its place before a click is aimed at it.
    template <class W> W *add(W *w)
    {
        layout->addWidget(w);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // A Qt line edit selects its whole text when Tab brings the focus, and typing would replace
    // it. The mouse reason leaves it unselected, so "g" plus typed "ab" gives "gab".
    void focus(QWidget *w)
    {
        w->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }
};

class FakeDialogs : public FileDialogs
{
public:
    // The next answer of chooseFolder; while empty it stands for a cancelled dialog.
    QString folder;
    int asked = 0;
    QCoro::Task<QStringList> openFiles(QStringList) override { co_return QStringList(); }
    QCoro::Task<QString> saveFile(QString, QString, QString) override { co_return QString(); }
    // There is nothing to await, so the answer is ready when the call returns and the test can
    // check right after the click.
    QCoro::Task<QString> chooseFolder(QString) override
    {
        ++asked;
        co_return folder;
    }
};
} // namespace

class TstInputs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void columnBoxWritesAndCommits();
    void maximumLength_data();
    void maximumLength();
    void numberBoxCommitsTypedText();
    void intBoxFiltersAndReadOnly();
    void folderBoxChooser();
    void searchReportsEveryChange();
};

void TstInputs::columnBoxWritesAndCommits()
{
    Fixture f;
    Observable<QString> value(QStringLiteral("g"));
    QStringList commits;
    auto *box = f.add(new QLXColumnInputBox(&value, [&](const QString &t) { commits << t; }));
    QCOMPARE(box->field()->text(), QStringLiteral("g"));
    f.focus(box->field());
    QTest::keyClicks(box->field(), QStringLiteral("ab"));
    QCOMPARE(value.value(), QStringLiteral("gab")); // every keystroke
    QVERIFY(commits.isEmpty());
    QTest::keyClick(box->field(), Qt::Key_Return);
    // Return reports the same text twice and leaves the focus where it is, hence two equal
    // entries.
    QCOMPARE(commits, (QStringList{QStringLiteral("gab"), QStringLiteral("gab")}));
    QVERIFY(box->field()->hasFocus());
    clickOn(f.elsewhere); // a click outside takes the focus and commits once more
    QCOMPARE(commits.size(), 3);
    QVERIFY(!box->field()->hasFocus());
}

void TstInputs::maximumLength_data()
{
    QTest::addColumn<bool>("row");
    QTest::newRow("row box") << true;
    QTest::newRow("column box") << false;
}

void TstInputs::maximumLength()
{
    QFETCH(bool, row);
    Fixture f;
    Observable<QString> value;
    // Both kinds of box lead to the same field type, so one body serves both rows.
    QLXLineField *field = row ? f.add(new QLXRowInputBox(QStringLiteral("名称"), &value,
                                                         QLXText::textStyle14w400(Qt::black), {}))
                                    ->field()
                              : f.add(new QLXColumnInputBox(&value, {}))->field();
    f.focus(field);
    // One more than the limit: the 51st key is dropped from the field and from the bound value.
    QTest::keyClicks(field, QString(51, QLatin1Char('x')));
    QCOMPARE(field->text().size(), 50);
    QCOMPARE(value.value().size(), 50);
}

void TstInputs::numberBoxCommitsTypedText()
{
    Fixture f;
    QStringList commits;
    auto *box = f.add(new QLXRowInputNumBox(QLXText::textStyle18w400(Qt::black), 45,
                                            [&](const QString &t) { commits << t; }));
    QCOMPARE(box->field()->text(), QStringLiteral("45.0"));
    f.focus(box->field());
    // Typing then replaces "45.0"; without it the commit would carry the old digits too.
    box->field()->selectAll();
    QTest::keyClicks(box->field(), QStringLiteral("abc"));
    QVERIFY(commits.isEmpty());
    clickOn(f.elsewhere);
    QCOMPARE(commits, QStringList{QStringLiteral("abc")});
    QCOMPARE(box->field()->text(), QStringLiteral("abc")); // no error of its own
}

void TstInputs::intBoxFiltersAndReadOnly()
{
    Fixture f;
    QStringList commits;
    auto *filtered = f.add(new QLXRowInputIntBox(QStringLiteral("次数"), QLXText::textStyle16w400(Qt::black),
                                                 12, false, {QLXInputFilters::digitsOnly()}, {}));
    QCOMPARE(filtered->field()->text(), QStringLiteral("12"));
    f.focus(filtered->field());
    // 3 and 4 pass the filter, the letter and the minus are dropped: 12 becomes 1234.
    QTest::keyClicks(filtered->field(), QStringLiteral("3a4-"));
    QCOMPARE(filtered->field()->text(), QStringLiteral("1234"));

    auto *free = f.add(
        new QLXRowInputIntBox(QStringLiteral("次数"), QLXText::textStyle16w400(Qt::black), 7, false, {}, {}));
    f.focus(free->field());
    QTest::keyClicks(free->field(), QStringLiteral("x!"));
    QCOMPARE(free->field()->text(), QStringLiteral("7x!"));

    auto *ro = f.add(new QLXRowInputIntBox(QStringLiteral("次数"), QLXText::textStyle16w400(Qt::black), 5,
                                           true, {}, [&](const QString &t) { commits << t; }));
    f.focus(ro->field());
    QTest::keyClicks(ro->field(), QStringLiteral("9"));
    QCOMPARE(ro->field()->text(), QStringLiteral("5"));
    clickOn(f.elsewhere);
    // A read-only box ignores the 9 but still commits its text when the focus leaves.
    QCOMPARE(commits, QStringList{QStringLiteral("5")});
    QImage img = ro->field()->grab().toImage();
    QCOMPARE(QColor(img.pixel(img.width() / 2, 3)).rgb(), QColor(0xE6, 0xE6, 0xE6).rgb());
}

void TstInputs::folderBoxChooser()
{
    Fixture f;
    auto dialogs = std::make_unique<FakeDialogs>();
    // Ownership moves to install below, so a plain pointer is kept to set answers and read the
    // count.
    FakeDialogs *fake = dialogs.get();
    FileDialogs::install(std::move(dialogs));
    Observable<QString> value(QStringLiteral("/old"));
    QStringList commits;
    auto *box = f.add(new QLXColumnInputFolderBox(&value, true, [&](const QString &t) {
        commits << t;
        value.set(t);
    }));
    clickOn(box->folderButton()); // cancelled: nothing changes
    QCOMPARE(fake->asked, 1);
    QCOMPARE(box->field()->text(), QStringLiteral("/old"));
    fake->folder = QStringLiteral("/new/place");
    clickOn(box->folderButton());
    QCOMPARE(commits.last(), QStringLiteral("/new/place"));
    QCOMPARE(box->field()->text(), QStringLiteral("/new/place"));

    auto *locked = f.add(new QLXColumnInputFolderBox(&value, false, {}));
    clickOn(locked->folderButton());
    QCOMPARE(fake->asked, 2);
    QVERIFY(locked->field()->isReadOnly());
    // The fake was installed through a static call and would outlast the fixture; `fake` must not
    // be used after this.
    FileDialogs::install(nullptr);
}

void TstInputs::searchReportsEveryChange()
{
    Fixture f;
    QStringList searches;
    auto *box = f.add(new QLXSearchTextFieldBox(QStringLiteral("A"), QStringLiteral("SN"),
                                                [&](const QString &t) { searches << t; }));
    QCOMPARE(box->size(), QSize(200, 40));
    f.focus(box->field());
    QTest::keyClicks(box->field(), QStringLiteral("B"));
    QTest::keyClick(box->field(), Qt::Key_Return);
    clickOn(box->searchButton());
    box->field()->clear();
    // Typing, Return, the button and clear() give one report each. The starting "A" gives none,
    // and clear() reports an empty string.
    QCOMPARE(searches,
             (QStringList{QStringLiteral("AB"), QStringLiteral("AB"), QStringLiteral("AB"), QString()}));
}

QTEST_MAIN(TstInputs)
#include "tst_inputs.moc"
