#pragma once
// A picture button: the hover picture while the pointer is over it, the
// normal one otherwise, optionally tinted, with a translated tooltip.

#include <QColor>
#include <QWidget>
#include <functional>

class QLXIconButton : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        std::function<void()> onTap;
        QString hoverImage;
        QString image;
        QString tooltip;
        double height = 24;
        double width = 24;
        QColor color; // invalid: not tinted
    };
    explicit QLXIconButton(Options options, QWidget *parent = nullptr);

    bool isHovered() const { return m_hover; }
    QString currentImage() const { return m_hover ? m_o.hoverImage : m_o.image; }
    void setImages(const QString &image, const QString &hoverImage);
    QColor color() const { return m_o.color; }
    void setColor(const QColor &color);
    void setOnTap(std::function<void()> onTap);

    QSize sizeHint() const override { return QSize(int(m_o.width), int(m_o.height)); }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    Options m_o;
    bool m_hover = false;
    bool m_pressed = false;
};
