#pragma once
// The about pop-up of the main view: a card below the about button with one
// button that opens the maker's web site in the user's language.

#include "cfg/qlx_usr_config.h"

#include <QUrl>
#include <QWidget>
#include <functional>

class QLXAboutPopup
{
public:
    // The Chinese site for Chinese, the international one otherwise.
    static QUrl makerSite(QLXLanguageType language);
    // Opens a web address; the system browser unless a test replaced it.
    static std::function<void(const QUrl &)> &openUrl();

    // Shows the pop-up 10 pixels below `anchor`; returns its closer.
    static std::function<void()> show(QWidget *anchor);
};
