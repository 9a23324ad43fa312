#pragma once
// An underlined, translated text link in its own colour that runs an action
// when clicked.

#include "utils/widgets/qlx_text.h"

#include <functional>

class QLXLinkText : public QLXText
{
    Q_OBJECT
public:
    QLXLinkText(const QString &key, const QColor &color, std::function<void()> onTap,
                QWidget *parent = nullptr);

protected:
    bool event(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void underline();
    std::function<void()> m_onTap;
    bool m_pressed = false;
};
