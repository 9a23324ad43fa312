#pragma once
// The settings dialog: the UI language, applied only when the user saves.

#include <QWidget>
#include <functional>

class QLXSelectBox;
class QScrollArea;

// The dialog's body: the settings list above the footer with "关闭" and "保存".
class QLXSettingPage : public QWidget
{
    Q_OBJECT
public:
    QLXSettingPage(double width, double height, std::function<void()> onClose, QWidget *parent = nullptr);

    int chosenLanguage() const { return m_chosen; }
    QLXSelectBox *languageBox() const { return m_select; }
    QScrollArea *scrollArea() const { return m_scroll; }

    static QString dialogKey() { return QStringLiteral("settingDialog"); }
    // Opens the dialog as its modal panel; returns the closer.
    static std::function<void()> open();

private:
    void save();

    std::function<void()> m_onClose;
    int m_chosen = 0;
    QLXSelectBox *m_select = nullptr;
    QScrollArea *m_scroll = nullptr;
};
