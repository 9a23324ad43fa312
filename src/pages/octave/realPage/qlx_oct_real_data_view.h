#pragma once
// The real data view of the 1/1 and 1/3 octave apps: value tiles, the "图谱"
// header whose add-chart button asks for the chart type, the chart grid of
// the octave configuration of the meter's current app and the table of the
// meter's stored records.

#include "pages/SLM/realPage/qlx_real_data_view.h"

class QLXOctRealDataView : public QLXRealDataView
{
    Q_OBJECT
public:
    explicit QLXOctRealDataView(QLXDevice *device, QWidget *parent = nullptr);

    // Opens the "图形类型" dialog; its "确定" adds a chart of the chosen type
    // to the octave configuration of the meter's app at that moment.
    void openChartType();
};
