/*
 * Builds a small card with one button under an anchor widget and hands back the function that
 * closes it. show() finds the overlay of the anchor, sizes the button to its translated label and
 * wires the tap, which reads the language setting, picks the address with makerSite() and passes
 * it to openUrl(). The opener is one static function shared by all pop-ups.
 */
#include "pages/qlx_about_popup.h"

#include "cfg/qlx_config.h"
#include "platform/registry.h"
#include "platform/ui/qlx_overlay.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/widgets/qlx_style.h"
#include "utils/widgets/qlx_white_panel.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

QUrl QLXAboutPopup::makerSite(QLXLanguageType language)
{
    return language == QLXLanguageType::chineseSimplified
               ? QUrl(QStringLiteral("https://www.morvane.example/zh"))
               : QUrl(QStringLiteral("https://www.morvane.example/en"));
}

std::function<void(const QUrl &)> &QLXAboutPopup::openUrl()
{
    // Handed out by reference, so assigning to openUrl() changes what later taps call, also in a
    // pop-up already shown. With an empty function a tap opens nothing but still closes the card.
    static std::function<void(const QUrl &)> open = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    return open;
}

std::function<void()> QLXAboutPopup::show(QWidget *anchor)
{
    QLXOverlay *overlay = QLXOverlay::of(anchor);
    // Without an overlay the caller still gets a callable that does nothing, so the result can be
    // called unchecked.
    if (!overlay)
        return [] {};
    // The tap handler is built before the pop-up exists, so it shares this slot, which is filled
    // once showPopup() has returned.
    auto closer = std::make_shared<std::function<void()>>();
    auto *card = new QLXWhitePanel(QLXWhitePanel::Shadow::soft);
    card->setObjectName(QStringLiteral("aboutPopup"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(8, 8, 8, 8);
    QLXElevatedButton::Options o;
    o.text = QStringLiteral("打开MORVANE官网");
    o.width = 200;
    o.height = 40;
    o.color = Qt::white;
    o.hoverColor = qlxstyle::black10;
    o.borderColor = qlxstyle::accent;
    o.textStyle = QLXText::textStyle16w400(qlxstyle::black80);
    // 200 wide, or wider where the label needs it (the English one does).
    const int labelWidth = QFontMetrics(o.textStyle.font()).horizontalAdvance(trKey(o.text));
    o.width = std::max(200, labelWidth + o.inset.left() + o.inset.right());
    o.onTap = [closer] {
        auto *config = QLXConfig::to();
        // Read at the tap and not when the card is built; without a configuration index 0 is used.
        const int language = config && config->usrConfig ? config->usrConfig->language.value() : 0;
        if (auto open = openUrl())
            open(makerSite(qlxLanguageFromIndex(language)));
        // The click on the button closes the pop-up like any other click.
        if (*closer)
            (*closer)();
    };
    auto *button = new QLXElevatedButton(o, card);
    button->setObjectName(QStringLiteral("aboutSiteButton"));
    layout->addWidget(button);
    *closer = overlay->showPopup(anchor, card, {}, 10, 150, QLXOverlay::PopupClicks::passBelow);
    return *closer;
}
