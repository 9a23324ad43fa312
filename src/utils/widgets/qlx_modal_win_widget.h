#pragma once
// The standard dialog window: a white card centred in the window with a
// 48-pixel title bar (title at the left, close icon at the right) above the
// caller's body. The card can be dragged; a resize of the window centres it again.

#include "utils/widgets/qlx_draggable_dialog.h"

#include <QList>
#include <QWidget>
#include <functional>

class QLXIconButton;
class QLXText;

class QLXModalWinWidget : public BouncingDraggableDialog
{
    Q_OBJECT
public:
    QLXModalWinWidget(double height, double width, std::function<void()> onClose, const QString &title,
                      QWidget *child, QWidget *parent = nullptr);
    QLXIconButton *closeButton() const { return m_close; }
    QLXText *titleText() const { return m_title; }
    QWidget *body() const { return m_body; }

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    double m_width, m_height;
    QLXIconButton *m_close = nullptr;
    QLXText *m_title = nullptr;
    QWidget *m_body = nullptr;
};

// The white footer of a dialog body: 56 high, rounded bottom corners, a soft
// shadow upwards, the buttons at its right end (secondary first, primary last).
class QLXDialogFooter : public QWidget
{
    Q_OBJECT
public:
    explicit QLXDialogFooter(const QList<QWidget *> &buttons, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};
