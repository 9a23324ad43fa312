#pragma once
// The heading row of a part of a real data view: a short dark bar, the
// title in 16 px, free space and an optional 24 x 24 icon button at the end.

#include <QColor>
#include <QWidget>
#include <functional>

class QLXIconButton;
class QLXText;

class QLXRealSectionHeader : public QWidget
{
    Q_OBJECT
public:
    // Without `onTap` no button is shown; `image` and `hoverImage` are the
    // "_out" and "_in" assets of the button, drawn in `tint` when it is valid
    // (pictures drawn light for dark bars).
    QLXRealSectionHeader(const QString &titleKey, const QString &image, const QString &hoverImage,
                         std::function<void()> onTap, const QColor &tint = QColor(),
                         QWidget *parent = nullptr);

    QLXText *title() const { return m_title; }
    QLXIconButton *button() const { return m_button; }

private:
    QLXText *m_title = nullptr;
    QLXIconButton *m_button = nullptr;
};

// A full-width line of `height` px in `color` (the rule under a header).
QWidget *qlxRealRule(QWidget *parent, int height = 2);
