#pragma once
// The real data view of the SLM app: value tiles, the "图谱" header with its
// add-chart button, the grid of live level-time charts and the table of the
// meter's stored records, in one scrolling column. Everything it shows comes
// from the meter and the "slm" live view configuration, whose changes are
// saved at once.

#include "pages/SLM/realPage/qlx_real_data_view.h"

class QLXSlmRealDataView : public QLXRealDataView
{
    Q_OBJECT
public:
    explicit QLXSlmRealDataView(QLXDevice *device, QWidget *parent = nullptr);

    void addChart();
};
