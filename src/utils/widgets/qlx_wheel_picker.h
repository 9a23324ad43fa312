#pragma once
// One wheel of a picker: whole numbers from min to max, the chosen one in the
// middle row; the mouse wheel, a drag or a click on a row turns it.

#include <QWidget>
#include <functional>

class QLXWheelPicker : public QWidget
{
    Q_OBJECT
public:
    QLXWheelPicker(int min, int max, int value, QWidget *parent = nullptr);
    int value() const { return m_value; }
    void setValue(int v); // reports the change
    std::function<void(int)> onChanged;
    static constexpr int rowHeight = 36;
    static constexpr int visibleRows = 5;

protected:
    void paintEvent(QPaintEvent *) override;
    void wheelEvent(QWheelEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    int m_min, m_max, m_value;
    double m_pressY = 0;
    int m_pressValue = 0;
    bool m_moved = false;
    int m_wheelAccum = 0;
};
