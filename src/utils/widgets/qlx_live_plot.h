#pragma once
// A plot for a chart redrawn on every frame of a live view: where something
// opaque above it (a dialog's box) leaves only a ragged part of it to repaint,
// it puts its picture on the screen rectangle by rectangle.

#include "utils/widgets/qlx_qcustomplot.h"

class QLXLivePlot : public QCustomPlot
{
    Q_OBJECT
public:
    explicit QLXLivePlot(QWidget *parent = nullptr) : QCustomPlot(parent) {}

protected:
    void paintEvent(QPaintEvent *e) override;
};
