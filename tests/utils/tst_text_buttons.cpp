// Text, tooltip, buttons, cards and the three-state box, driven as a user would.

#include "kit_test_util.h"

#include "cfg/qlx_config.h"
#include "cfg/qlx_usr_config.h"
#include "platform/registry.h"
#include "support/test_env.h"
#include "utils/button/qlx_atlas_card_box.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/widgets/qlx_text.h"
#include "utils/widgets/qlx_tooltip.h"
#include "utils/widgets/qlx_tri_state_checkbox.h"

#include <QTest>

// Drives the small widgets through clicks and hovering and compares what they show, store or
// report. TestEnv comes first in each test, and startTranslations or startConfig follows where the
// text or font depends on the language. The language is switched in two ways: directly through
// Registry::locale(), or through the config's language setting, where 1 selects English. Expected
// sizes and colours are exact, so a change of style in a widget has to be matched here.
class TstTextButtons : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void textFollowsLocaleInPlace_data();
    void textFollowsLocaleInPlace();
    void tooltipTranslatesAtShow();
    void chartAxisStyleFollowsLanguage();
    void elevatedButtonSizesAndTaps();
    void iconButtonWithoutTapStillHovers();
    void triStateCycle();
    void atlasCardReportsWish();
};

void TstTextButtons::textFollowsLocaleInPlace_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("zh");
    QTest::addColumn<QString>("en");
    QTest::newRow("translated") << "关闭"
                                << "关闭"
                                << "Close";
    // This text is the same in both languages, so a switch must leave it alone.
    QTest::newRow("quantity key") << "LAF"
                                  << "LAF"
                                  << "LAF";
    // A file name may look like markup; the tags have to appear literally, which is why the test
    // also insists on the plain text format.
    QTest::newRow("markup from a file") << "<b>x</b>.tsv"
                                        << "<b>x</b>.tsv"
                                        << "<b>x</b>.tsv";
}

void TstTextButtons::textFollowsLocaleInPlace()
{
    QFETCH(QString, key);
    QFETCH(QString, zh);
    QFETCH(QString, en);
    TestEnv env;
    env.startTranslations();
    QLXText text(key, QLXText::textStyle16w400(Qt::black));
    QCOMPARE(text.textFormat(), Qt::PlainText);
    QCOMPARE(text.text(), zh);
    // The label already exists at this point, so the new text has to reach it without rebuilding
    // the widget.
    Registry::locale().set(QStringLiteral("en_US"));
    QCOMPARE(text.text(), en);
    QCOMPARE(text.font().pixelSize(), 16);
}

void TstTextButtons::tooltipTranslatesAtShow()
{
    TestEnv env;
    QLXConfig *config = env.startConfig();
    env.startTranslations();
    QWidget w;
    // An empty text is accepted and leaves Qt's own tooltip empty too.
    QLXTooltip::attach(&w, QString());
    QCOMPARE(QLXTooltip::textOf(&w), QString());
    QVERIFY(w.toolTip().isEmpty());
    QLXTooltip::attach(&w, QStringLiteral("关闭"));
    QCOMPARE(QLXTooltip::textOf(&w), QStringLiteral("关闭"));
    // Nothing is attached again after the switch: textOf translates the stored key when it is
    // asked.
    config->usrConfig->language.set(1);
    QCOMPARE(QLXTooltip::textOf(&w), QStringLiteral("Close"));
    // A second attach on the same widget replaces the first key. A text such as a serial number
    // comes back unchanged, even in English.
    QLXTooltip::attach(&w, QStringLiteral("SN123"));
    QCOMPARE(QLXTooltip::textOf(&w), QStringLiteral("SN123"));
}

void TstTextButtons::chartAxisStyleFollowsLanguage()
{
    TestEnv env;
    QLXConfig *config = env.startConfig();
    QCOMPARE(QLXText::getChartAxisLabelStyle().family, QStringLiteral("OPPOSans"));
    config->usrConfig->language.set(1);
    QCOMPARE(QLXText::getChartAxisLabelStyle().family, QStringLiteral("AtHaussAero"));
    // Ordinary text styles leave the family unset; the axis style names one for each language.
    QVERIFY(QLXText::textStyle14w400(Qt::black).family.isEmpty());
    // Black with alpha 0xB2, 178 of 255, or about 70 percent.
    QCOMPARE(QLXText::getChartAxisLabelStyle().color.rgba(), 0xB2000000u);
}

void TstTextButtons::elevatedButtonSizesAndTaps()
{
    TestEnv env;
    env.startTranslations();
    int taps = 0;
    auto o = QLXElevatedButton::primary(QStringLiteral("确定"), [&] { ++taps; });
    QLXElevatedButton footer(o);
    // Dialog footer: 100 x 40 plus the margins (0, 12, 12, 16).
    QCOMPARE(footer.size(), QSize(112, 68));
    // The margins are left, top, right and bottom, so the button proper is 100 x 40 starting at y
    // 12 inside a widget of 112 x 68.
    QCOMPARE(footer.contentsRect(), QRect(0, 12, 100, 40));
    QTest::mouseClick(&footer, Qt::LeftButton, {}, QPoint(50, 30));
    QCOMPARE(taps, 1);
    // y 5 lies above the content, which begins at 12. The margin belongs to the widget but must
    // not count as a tap.
    QTest::mouseClick(&footer, Qt::LeftButton, {}, QPoint(50, 5)); // in the margin
    QCOMPARE(taps, 1);
    QCOMPARE(footer.currentFill().rgba(), 0xFF020D1Fu);
    hover(&footer);
    QCOMPARE(footer.currentFill().rgba(), 0xFF363D51u);

    QLXElevatedButton::Options a;
    a.text = QStringLiteral("刷新");
    a.autoWidth = a.autoHeight = true;
    // With both auto flags set, these fixed sizes have to be ignored.
    a.width = 500;
    a.height = 300;
    QLXElevatedButton autoBtn(a);
    const QFontMetrics fm(a.textStyle.font());
    // The width follows the translated label, not the key, plus 32 of padding in total.
    QCOMPARE(autoBtn.width(), fm.horizontalAdvance(autoBtn.labelText()) + 32);
    QVERIFY(autoBtn.height() < 40);

    QLXElevatedButton::Options l =
        QLXElevatedButton::secondary(QStringLiteral("一个非常非常非常长的按钮文字"), {});
    QLXElevatedButton longBtn(l);
    // U+2026 is the ellipsis: a label too long for the fixed width is cut at its end.
    QVERIFY(longBtn.shownText().endsWith(QChar(0x2026)));
    QCOMPARE(longBtn.height(), 68); // one line, never wrapped
}

// Hover images and the tooltip must work even when no tap handler is set.
void TstTextButtons::iconButtonWithoutTapStillHovers()
{
    TestEnv env;
    env.startTranslations();
    QLXIconButton::Options o;
    o.image = QStringLiteral("images/close_out.png");
    o.hoverImage = QStringLiteral("images/close_in.png");
    o.tooltip = QStringLiteral("关闭");
    QLXIconButton b(o);
    QCOMPARE(b.currentImage(), o.image);
    hover(&b);
    QCOMPARE(b.currentImage(), o.hoverImage);
    unhover(&b);
    QCOMPARE(b.currentImage(), o.image);
    QCOMPARE(QLXTooltip::textOf(&b), QStringLiteral("关闭"));
    QTest::mouseClick(&b, Qt::LeftButton); // nothing to run, nothing breaks
    // Grabbing paints the button, so this also exercises the drawing code after the click.
    QVERIFY(!b.grab().toImage().isNull());
}

void TstTextButtons::triStateCycle()
{
    TestEnv env;
    Observable<TriState> value(TriState::nullState);
    QList<bool> reports;
    TriStateCheckbox box(&value, [&](bool v) { reports << v; });
    // The callback only records, so the new state is written by the box itself: null goes to true,
    // then true goes to false.
    QTest::mouseClick(&box, Qt::LeftButton);
    QCOMPARE(value.value(), TriState::trueState);
    QTest::mouseClick(&box, Qt::LeftButton);
    QCOMPARE(value.value(), TriState::falseState);
    QCOMPARE(reports, (QList<bool>{true, false}));
    QCOMPARE(triStateName(TriState::nullState), QStringLiteral("TriState.nullState"));
}

void TstTextButtons::atlasCardReportsWish()
{
    TestEnv env;
    QList<bool> reports;
    QLXAtlasCardBox card(QStringLiteral("时域图"), QStringLiteral("images/time_domain.png"), true,
                         [&](bool v) { reports << v; });
    QCOMPARE(card.size(), QSize(210, 160));
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(100, 140));
    // The card is checked, so a click asks for false. It reports that wish and leaves its own
    // state unchanged, unlike the three-state box above.
    QCOMPARE(reports, QList<bool>{false});
    QVERIFY(card.isChecked()); // the caller decides
}

QTEST_MAIN(TstTextButtons)
#include "tst_text_buttons.moc"
