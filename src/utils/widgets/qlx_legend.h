#pragma once
// The legend every level-time and spectrum chart shares: above the plot,
// centred, one item per series (a tinted line picture and the series name);
// clicking an item hides or shows its series.

class QCustomPlot;
class QCPAbstractPlottable;

class QLXLegend
{
public:
    // Sets up the legend of `plot` and draws the items of its present series
    // with the program's own item. Call again after series are added.
    static void qlxLegend(QCustomPlot *plot);
};
