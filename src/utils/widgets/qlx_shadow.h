#pragma once
// A soft drop shadow under a widget: a sibling beneath it, as large as its
// blur reaches, that draws a picture rendered once per size and style. A
// blur effect on the widget itself renders the widget with all its children
// and blurs the lot again whenever anything beneath it repaints, such as a
// live chart under a dialog.

#include <QColor>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QWidget>

class QLXShadow : public QWidget
{
    Q_OBJECT
public:
    struct Style
    {
        QColor color;
        qreal blurRadius = 0;
        QPoint offset;
        qreal radius = 0;        // corner radius of the widget's shape
        bool dialogBody = false; // the shape of a dialog's body instead
    };

    // Follows `target` in its parent: geometry, visibility and stacking; goes
    // with it.
    QLXShadow(QWidget *target, Style style);

    // Shadow pictures rendered so far (a size and style once, then reused).
    static int renders();
    // How far the shadow reaches beyond the widget's edges.
    int reach() const;

protected:
    void paintEvent(QPaintEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void follow();

    QPointer<QWidget> m_target;
    Style m_style;
    QPixmap m_picture;
};
