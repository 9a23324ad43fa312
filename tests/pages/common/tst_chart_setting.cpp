// The level-curve chooser and its rows of toggle buttons.

#include "../../utils/kit_test_util.h"

#include "data/cfg/qlx_fft_chart_cfg.h"
#include "data/cfg/qlx_oct_chart_cfg.h"
#include "data/cfg/qlx_slm_chart_cfg.h"
#include "data/cfg/qlx_statistics_chart_cfg.h"
#include "pages/common/qlx_chart_setting.h"
#include "pages/qlx_item_selected.h"
#include "support/test_env.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/widgets/qlx_style.h"

#include <QScrollArea>

namespace {
// Drives a real QLXChartSetting with simulated taps and checks the chart config it edits. Each
// test builds a Fixture around one config, taps keys in the rows, then confirms or cancels and
// compares cfg->listContent with the callbacks logged in calls. The choice stays inside the dialog
// until confirm, so the tests look at the config both before and after that click. A fixture must
// be built after init() has made the environment and started translations, since it constructs and
// shows the dialog at once.
struct Fixture
{
    // Shared with the dialog, so a test sees here exactly what a confirm wrote.
    std::shared_ptr<QLXSLMChartCfg> cfg;
    // Declared before body, so the dialog is destroyed first and its callbacks, which capture
    // this, never outlive the log.
    QStringList calls;
    std::unique_ptr<QLXChartSetting> body;

    explicit Fixture(std::shared_ptr<QLXSLMChartCfg> c) : cfg(std::move(c))
    {
        // The second callback logs the list as it stands at the moment of the call. An entry such
        // as "changed:LAeq,LCpeak" therefore also proves that the config was updated before the
        // callback ran.
        body = std::make_unique<QLXChartSetting>(
            900, 372, [this] { calls << QStringLiteral("close"); },
            [this] { calls << QStringLiteral("changed:") + cfg->listContent.join(QLatin1Char(',')); }, cfg);
        body->show();
        (void)QTest::qWaitForWindowExposed(body.get());
    }
    // Asks each row in turn and returns null when none has the key. Callers look a button up again
    // after each tap instead of keeping the pointer.
    QLXElevatedButton *key(const QString &k) const
    {
        for (QLXItemSelected *row : body->rows())
            if (QLXElevatedButton *b = row->button(k))
                return b;
        return nullptr;
    }
    void tap(const QString &k)
    {
        QLXElevatedButton *b = key(k);
        // A failed check returns from tap() only; the calling test goes on.
        QVERIFY2(b, qPrintable(k));
        clickOn(b);
        // Objects released with deleteLater() would otherwise wait for the event loop, so they are
        // removed here before the next lookup.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Also false for a key that no row offers, so a negative check alone does not prove that the
    // button exists.
    bool chosen(const QString &k) const { return key(k) && key(k)->property("chosen").toBool(); }
    QStringList shownKeys() const
    {
        QStringList all;
        for (QLXItemSelected *row : body->rows())
            all << row->items();
        return all;
    }
};

QStringList list(const char *s)
{
    return QString::fromLatin1(s).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
} // namespace

class TstChartSetting : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Runs before every data row too, so no row inherits state from the one before.
        env = std::make_unique<TestEnv>();
        env->startTranslations();
    }
    void cleanup() { env.reset(); }

    void offeredKeysByExactClass_data();
    void offeredKeysByExactClass();
    void tapsOrderTheKeys();
    void resetThenConfirmOrCancel();
    void unofferedKeysSurvive();
    void layout();

private:
    std::unique_ptr<TestEnv> env;
};

void TstChartSetting::offeredKeysByExactClass_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("withI");
    QTest::newRow("slm") << 0 << true;
    QTest::newRow("statistics") << 1 << true;
    QTest::newRow("octave") << 2 << false;
    QTest::newRow("fft") << 3 << false;
}

void TstChartSetting::offeredKeysByExactClass()
{
    QFETCH(int, kind);
    QFETCH(bool, withI);
    std::shared_ptr<QLXSLMChartCfg> cfg;
    switch (kind) {
    case 0:
        cfg = std::make_shared<QLXSLMChartCfg>();
        break;
    case 1:
        cfg = std::make_shared<QLXStatisticsChartCfg>();
        break;
    case 2:
        cfg = std::make_shared<QLXOctChartCfg>();
        break;
    default:
        cfg = std::make_shared<QLXFFTChartCfg>();
        break;
    }
    Fixture f(cfg);
    QCOMPARE(f.body->rows().size(), 5);
    const QStringList spl =
        withI ? list("LAF LAS LAI LCF LCS LCI LZF LZS LZI") : list("LAF LAS LCF LCS LZF LZS");
    QCOMPARE(f.body->rows()[0]->items(), spl);
    // The Max and Min rows follow the first row key by key, LAF giving LAFMax and LAFMin, so a
    // changed order in one row fails here.
    QStringList max, min;
    for (const QString &k : spl) {
        max << k + QStringLiteral("Max");
        min << k + QStringLiteral("Min");
    }
    QCOMPARE(f.body->rows()[1]->items(), max);
    QCOMPARE(f.body->rows()[2]->items(), min);
    QCOMPARE(f.body->rows()[3]->items(), list("LAeq LCeq LZeq"));
    QCOMPARE(f.body->rows()[4]->items(), list("LApeak LCpeak LZpeak"));
}

void TstChartSetting::tapsOrderTheKeys()
{
    Fixture f(std::make_shared<QLXSLMChartCfg>(QStringList{QStringLiteral("LAF")}));
    QVERIFY(f.chosen(QStringLiteral("LAF")));
    // From LAF the choice becomes LAF,LAeq, then LAeq when LAF is tapped off, then LAeq,LCpeak: a
    // new key goes to the end.
    f.tap(QStringLiteral("LAeq"));
    f.tap(QStringLiteral("LAF"));
    f.tap(QStringLiteral("LCpeak"));
    QVERIFY(!f.chosen(QStringLiteral("LAF")));
    QVERIFY(f.chosen(QStringLiteral("LAeq")));
    QCOMPARE(f.cfg->listContent, QStringList{QStringLiteral("LAF")}); // nothing before "确定"
    clickOn(f.body->confirmButton());
    QCOMPARE(f.cfg->listContent, list("LAeq LCpeak"));
    QCOMPARE(f.calls, (QStringList{QStringLiteral("changed:LAeq,LCpeak"), QStringLiteral("close")}));
}

void TstChartSetting::resetThenConfirmOrCancel()
{
    {
        Fixture f(std::make_shared<QLXSLMChartCfg>(list("LAF LCpeak")));
        clickOn(f.body->resetButton());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Every row shows nothing chosen; the dialog stays open.
        QVERIFY(!f.chosen(QStringLiteral("LAF")));
        QVERIFY(!f.chosen(QStringLiteral("LCpeak")));
        QVERIFY(f.calls.isEmpty());
        clickOn(f.body->cancelButton());
        QCOMPARE(f.cfg->listContent, list("LAF LCpeak"));
        QCOMPARE(f.calls, QStringList{QStringLiteral("close")});
    }
    Fixture f(std::make_shared<QLXSLMChartCfg>(list("LAF LCpeak")));
    clickOn(f.body->resetButton());
    clickOn(f.body->confirmButton());
    QVERIFY(f.cfg->listContent.isEmpty());
    // An empty list joins to nothing, which leaves the bare "changed:".
    QCOMPARE(f.calls, (QStringList{QStringLiteral("changed:"), QStringLiteral("close")}));
}

void TstChartSetting::unofferedKeysSurvive()
{
    // An I-weighted key in an FFT chart's list is not offered but stays.
    Fixture f(std::make_shared<QLXFFTChartCfg>(list("LAI LAF")));
    QVERIFY(!f.shownKeys().contains(QStringLiteral("LAI")));
    QVERIFY(!f.shownKeys().contains(QStringLiteral("LZIMax")));
    // Removing LAF leaves the hidden LAI in place, and LZS is added after it.
    f.tap(QStringLiteral("LAF"));
    f.tap(QStringLiteral("LZS"));
    clickOn(f.body->confirmButton());
    QCOMPARE(f.cfg->listContent, list("LAI LZS"));
}

void TstChartSetting::layout()
{
    Fixture f(std::make_shared<QLXSLMChartCfg>(QStringList{QStringLiteral("LAF")}));
    QCOMPARE(f.body->size(), QSize(900, 372));
    const auto rows = f.body->rows();
    for (int i = 0; i < rows.size(); ++i) {
        const QRect r(rows[i]->mapTo(f.body.get(), QPoint(0, 0)), rows[i]->size());
        // Rows are 32 high with 24 between them, so the tops are 20, 76, 132, 188 and 244.
        QCOMPARE(r.top(), 20 + i * (32 + 24));
        QCOMPARE(r.left(), 30);
        QCOMPARE(r.height(), 32);
        QCOMPARE(rows[i]->strip()->width(), 780);
        QCOMPARE(rows[i]->strip()->mapTo(rows[i], QPoint(0, 0)).x(), 80);
    }
    // Buttons: 74 x 32 with 5 px on each side.
    QLXElevatedButton *laf = f.key(QStringLiteral("LAF"));
    QLXElevatedButton *las = f.key(QStringLiteral("LAS"));
    QCOMPARE(laf->contentsRect().size(), QSize(74, 32));
    // QRect::right() is left + width - 1, hence the + 1. The 5 px sides of two neighbours make a
    // gap of 10.
    QCOMPARE(las->x() + las->contentsRect().left() - (laf->x() + laf->contentsRect().right() + 1), 10);
    QCOMPARE(laf->currentFill(), qlxstyle::black20);
    QCOMPARE(las->currentFill(), QColor(Qt::white));
    QCOMPARE(laf->shownText(), QStringLiteral("LAF"));
    QCOMPARE(f.key(QStringLiteral("LZIMax"))->shownText(), QStringLiteral("LZIMax")); // not cut
    // The bar: three buttons at the right end, 56 px high.
    QLXElevatedButton *okButton = f.body->confirmButton();
    const QRect ok(okButton->mapTo(f.body.get(), okButton->contentsRect().topLeft()),
                   okButton->contentsRect().size());
    QCOMPARE(ok.size(), QSize(100, 40));
    // The bar covers y 316 to 371, and the button must lie wholly within it.
    QVERIFY(ok.top() >= 372 - 56 && ok.bottom() < 372);
    QCOMPARE(f.body->confirmButton()->labelText(), QStringLiteral("确定"));
}

QTEST_MAIN(TstChartSetting)
#include "tst_chart_setting.moc"
