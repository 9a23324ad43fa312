#pragma once
// A tab of the main view's top bar: switches between the data view (index 0,
// which shows the data-list panel) and device management (index 1, which
// collapses it). Underlined while it is the chosen view.

#include <QWidget>

class QLXText;

class QLXMainMenuButton : public QWidget
{
    Q_OBJECT
public:
    QLXMainMenuButton(const QString &text, int index, double width = 100, QWidget *parent = nullptr);

    int index() const { return m_index; }
    bool isChosen() const;
    bool isHovered() const { return m_hover; }
    QLXText *label() const { return m_label; }

    // What a tap does.
    static void choose(int index);

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    int m_index;
    bool m_hover = false;
    bool m_pressed = false;
    QLXText *m_label;
};
