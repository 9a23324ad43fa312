#pragma once
// The frame every dialog stands in: a transparent layer over the window with
// a card at an offset that the user moves by dragging it.

#include <QPoint>
#include <QSize>
#include <QWidget>

// Moves itself inside its parent by the pointer's movement while the button
// is held (presses that a child control takes do not drag).
class DraggableCard : public QWidget
{
    Q_OBJECT
public:
    explicit DraggableCard(QWidget *child, QPoint offset, QWidget *parent = nullptr);
    QPoint offset() const { return pos(); }
    void setOffset(QPoint offset) { move(offset); }

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    bool m_dragging = false;
    QPointF m_last;
};

// A dialog layer (transparent, no elevation) holding a white box of
// width x height with a soft grey shadow inside a DraggableCard at `offset`.
class BouncingDraggableDialog : public QWidget
{
    Q_OBJECT
public:
    BouncingDraggableDialog(QWidget *child, double width, double height, QPoint offset,
                            QWidget *parent = nullptr);
    DraggableCard *card() const { return m_card; }
    QWidget *box() const { return m_box; }

protected:
    DraggableCard *m_card;
    QWidget *m_box;
    QWidget *m_child; // the box's content
};
