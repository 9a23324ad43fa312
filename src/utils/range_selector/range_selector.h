#pragma once
// The time-window selector of a record: a small area chart of one level
// curve over the record's duration, the selected window as a light band
// between two handles; either handle or the whole band can be dragged.

#include <QColor>
#include <QObject>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

enum class RangeOperationType { none, dragHead, dragTail, dragZone };

class RangeSelectorData : public QObject
{
    Q_OBJECT
public:
    RangeSelectorData(double start, double end) : start(start), end(end) {}
    double start;
    double end;
    const double minSpan = 0.01;
    RangeOperationType operation = RangeOperationType::none;
    double lastStart = -1;
    double lastEnd = -1;

    void dragHead() { setOperation(RangeOperationType::dragHead); }
    void dragTail() { setOperation(RangeOperationType::dragTail); }
    void dragZone() { setOperation(RangeOperationType::dragZone); }
    void resetDrag() { setOperation(RangeOperationType::none); }
    bool moveHead(double f);
    bool moveTail(double f);
    bool move(double f);

Q_SIGNALS:
    void changed();

private:
    void setOperation(RangeOperationType op)
    {
        operation = op;
        Q_EMIT changed();
    }
};

// Drawing of the selector; the curve is built once per data and size.
class RangeSelectorPainter
{
public:
    // One polygon per run of samples that are not NaN, closed on the bottom
    // edge; a few points per pixel column however many samples it holds.
    static QPainterPath curvePath(const std::vector<double> &data, int count, double w, double h);
    // The area under that curve, for its fill.
    static QPainterPath areaPath(const std::vector<double> &data, int count, double w, double h);
    static QRectF handleBar(double x, double h) { return QRectF(x - 5, h * 0.2, 10, h * 0.6); }
};

struct RangeSelectorColors
{
    QColor borderColor = QColor::fromRgba(0xFFE7E7E7);
    QColor backgroundColor = QColor::fromRgba(0x33040C25);
    QColor rangeColor = QColor::fromRgba(0x99FFFFFF);
    QColor activeRangeColor = QColor::fromRgba(0x4C2196F3);
    QColor handleColor = QColor::fromRgba(0xFF607D8B);
    QColor activeHandleColor = QColor::fromRgba(0xFF607D8B);
};

class RangeSelector : public QWidget
{
    Q_OBJECT
public:
    RangeSelector(double height, double start, double end, std::function<void(double, double)> onChanged,
                  RangeSelectorColors colors = RangeSelectorColors(), int count = 0,
                  std::vector<double> data = {}, QWidget *parent = nullptr);

    // A new configuration from the owner: a changed window makes a new
    // window state (any drag in progress ends).
    void setRange(double start, double end);
    void setData(int count, std::vector<double> data);
    RangeSelectorData *rangeData() const { return m_range.get(); }
    // The painting area inside the 10-pixel side margins and the border.
    QRectF paintArea() const;
    int curveBuilds() const { return m_curveBuilds; }

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void newRange(double start, double end);
    void buildBackground();
    QRect bandRect(double start, double end) const;
    void repaintBand(double oldStart, double oldEnd);

    double m_height;
    std::function<void(double, double)> m_onChanged;
    RangeSelectorColors m_colors;
    int m_count;
    std::vector<double> m_data;
    std::unique_ptr<RangeSelectorData> m_range;
    QPixmap m_background;
    bool m_backgroundDirty = true;
    int m_curveBuilds = 0;
    double m_lastX = 0;
};
