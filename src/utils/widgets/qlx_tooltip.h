#pragma once
// A hover tooltip on any control, its text translated at the moment it shows
// (so it follows the user's language). An empty text shows no tooltip.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QLXTooltip : public QObject
{
    Q_OBJECT
public:
    // Attaches (or replaces) the tooltip of `child`, translated in the
    // language of the user settings (QLXSettingsLanguage::translate).
    static QLXTooltip *attach(QWidget *child, const QString &message);
    // The same with a text computed at every show.
    static QLXTooltip *attach(QWidget *child, std::function<QString()> text);
    // The text the tooltip of `w` would show now ("" for none).
    static QString textOf(const QWidget *w);

    QString currentText() const { return m_text ? m_text() : QString(); }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    QLXTooltip(QWidget *child, std::function<QString()> text);
    void apply();

    QPointer<QWidget> m_child;
    std::function<QString()> m_text;
};
