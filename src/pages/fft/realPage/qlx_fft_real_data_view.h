#pragma once
// The real data view of the FFT app: the value tiles, the "图谱" section with
// its add-chart button, the grid of live FFT charts and the meter's stored
// records, in one scrolling column. It owns no data: everything comes from
// the meter and from the live view configuration "fft", whose changes are
// saved at once.

#include "pages/SLM/realPage/qlx_real_data_view.h"

class QLXFFTRealDataView : public QLXRealDataView
{
    Q_OBJECT
public:
    explicit QLXFFTRealDataView(QLXDevice *device, QWidget *parent = nullptr);

    // Opens the chart-type dialog; its "确定" adds a chart of the chosen type.
    void openAddChart();
};
