#pragma once
// The kit's text button: a fixed-size rounded box (radius 4, 1-px border)
// whose fill follows the pointer, with a one-line translated label.

#include "utils/widgets/qlx_text.h"

#include <QMargins>
#include <QWidget>
#include <functional>

class QLXElevatedButton : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        QString text;
        QMargins margin;
        QMargins inset{16, 4, 16, 4};
        std::function<void()> onTap;
        QColor color = Qt::white;
        QColor hoverColor = QColor::fromRgba(0x19000000);
        QColor borderColor = QColor::fromRgba(0xFF020D1F);
        QLXTextStyle textStyle = QLXText::textStyle16w400(QColor::fromRgba(0xFF020D1F));
        bool shrinkWrap = true;
        Qt::Alignment alignment = Qt::AlignCenter;
        double width = 100;
        double height = 40;
        bool autoHeight = false;
        bool autoWidth = false;
    };

    // The two looks of the visual language, at the dialog footer's size.
    static Options primary(const QString &text, std::function<void()> onTap);
    static Options secondary(const QString &text, std::function<void()> onTap);

    explicit QLXElevatedButton(Options options, QWidget *parent = nullptr);

    QString key() const { return m_o.text; }
    QString labelText() const; // the translated label
    QString shownText() const; // as drawn (cut with an ellipsis when too long)
    bool isHovered() const { return m_hover; }
    QColor currentFill() const { return m_hover ? m_o.hoverColor : m_o.color; }
    void setOnTap(std::function<void()> onTap) { m_o.onTap = std::move(onTap); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    bool event(QEvent *e) override;

private:
    void applySize();
    QRect labelRect() const;

    Options m_o;
    bool m_hover = false;
    bool m_pressed = false;
};
