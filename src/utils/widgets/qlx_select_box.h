#pragma once
// The drop-down choice: a framed box showing the current choice that opens,
// on a click, the list of choices as a pop-up anchored below it. Choices are
// translation keys; the box reports the key and its index.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLXIconButton;
class QLXText;

struct QLXSelectBoxOptions
{
    QString label; // caption above the box; empty for none
    double height = 40;
    double width = 280;
    QStringList items;
    QString value;
    QString placeholder = QStringLiteral("请选择");
    // Asked before a pick takes effect; false refuses it.
    std::function<QCoro::Task<bool>(int index, QString item)> onWillChange;
    // After a pick; (-1, "") after the choice is cleared.
    std::function<void(int index, const QString &item)> onChanged;
    bool showTooltip = false;
    bool enabled = true;
    bool showClear = false;
    // The box grows past `width` to show its widest item whole, in the
    // language and font shown now (the items are short fixed words).
    bool fitItems = false;
};

class QLXSelectBox : public QWidget
{
    Q_OBJECT
public:
    explicit QLXSelectBox(QLXSelectBoxOptions options, QWidget *parent = nullptr);
    ~QLXSelectBox() override;

    bool isOpen() const { return m_open; }
    QString shownChoice() const { return m_shown; }
    QString highlighted() const { return m_highlighted; }
    QLXText *shownText() const { return m_text; }
    QLXIconButton *icon() const { return m_icon; }
    QWidget *frame() const { return m_frame; }
    // The pop-up list while open (rows are QLXElevatedButtons in item order).
    QWidget *popupList() const { return m_popup; }
    QScrollArea *popupScroll() const { return m_scroll; }

    void open();
    void clear();

protected:
    bool event(QEvent *e) override;

private:
    void refresh();
    void fitWidth();
    int boxWidth() const;
    QCoro::Task<void> pick(int index, QString item);
    void closePopup();

    QLXSelectBoxOptions m_o;
    bool m_open = false;
    bool m_picking = false;
    QString m_shown;
    QString m_highlighted = QStringLiteral("请选择");
    QWidget *m_frame = nullptr;
    QLXText *m_text = nullptr;
    QLXIconButton *m_icon = nullptr;
    QPointer<QWidget> m_popup;
    QPointer<QScrollArea> m_scroll;
    std::function<void()> m_closePopup;
};
