#pragma once
// The live chart grid of one measuring app for one meter: the charts of a
// live view configuration, laid out in rows whose cells and heights depend on
// the meter's current app and, for the octave apps, on each chart's type.
// Each cell holds the live chart view of the meter's current app for the
// chart at that position; the grid draws nothing of a chart itself.

#include "utils/qlx_app_type.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>

class QLXDevice;
class QLXRealCfg;
class QLXText;

class QLXRealChartContainer : public QWidget
{
    Q_OBJECT
public:
    QLXRealChartContainer(QLXDevice *device, QLXRealCfg *realCfg, QWidget *parent = nullptr);

    // The live chart views of the apps, each given the meter and the chart's
    // position in `charts`. An unset factory (or one giving nullptr) leaves
    // the cell empty until that app's chart view is plugged in here.
    struct ChartViews
    {
        std::function<QWidget *(QLXDevice *device, int chartIndex)> slm;
        std::function<QWidget *(QLXDevice *device, int chartIndex)> oct; // oct1 and oct3
        std::function<QWidget *(QLXDevice *device, int chartIndex)> statistic;
        std::function<QWidget *(QLXDevice *device, int chartIndex)> fft;
    };
    static ChartViews &chartViews();

    // One placed cell: its chart position and rectangle in the grid.
    struct Cell
    {
        int chartIndex;
        QRect rect;
    };
    // The cells for `width`, and the grid's height through `height`.
    QList<Cell> layoutFor(int width, int *height = nullptr) const;

    // Heights of a cell: 318, or for an octave bar chart 438 (1/1) and 468 (1/3).
    static int chartHeight(QLXAppType app, bool barChart);

    // The shown cell frames (in chart order) and the chart view inside each.
    QList<QWidget *> cells() const { return m_cells; }
    QWidget *chartViewAt(int chartIndex) const;
    QLXText *placeholder() const { return m_placeholder; }

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void rebuild();
    void place();
    bool isBar(int chartIndex) const;

    QPointer<QLXDevice> m_device;
    QLXRealCfg *m_cfg;
    QLXAppType m_app = QLXAppType::slm;
    QList<QWidget *> m_cells;
    QLXText *m_placeholder = nullptr;
};
