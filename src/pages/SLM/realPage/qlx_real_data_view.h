#pragma once
// The column the SLM, FFT and octave real data views share: value tiles, the
// "图谱" header with its add-chart button, the grid of live charts and the
// table of the meter's stored records, in one scrolling column. The views
// differ in their configuration and in what the add-chart button does.

#include "pages/SLM/realPage/qlx_slm_real_table_view.h"

#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <memory>

class QLXDevice;
class QLXRealCfg;
class QLXSLMChartCfg;
class QLXRealChartContainer;
class QLXRealSectionHeader;
class QLXSlmRealDigitalView;

class QLXRealDataView : public QScrollArea
{
    Q_OBJECT
public:
    QLXSlmRealDigitalView *digitalView() const { return m_digital; }
    QLXRealSectionHeader *chartHeader() const { return m_chartHeader; }
    QLXRealChartContainer *chartContainer() const { return m_charts; }
    QLXSlmRealTableView *tableView() const { return m_table; }

protected:
    // `onAddChart` runs on the header's add-chart button.
    QLXRealDataView(const QString &objectName, QLXDevice *device, std::shared_ptr<QLXSLMChartCfg> digitalCfg,
                    QLXRealCfg *chartsCfg, std::function<void()> onAddChart, QWidget *parent);

    QPointer<QLXDevice> m_device;

private:
    QLXSlmRealDigitalView *m_digital = nullptr;
    QLXRealSectionHeader *m_chartHeader = nullptr;
    QLXRealChartContainer *m_charts = nullptr;
    QLXSlmRealTableView *m_table = nullptr;
};

// The column that every real data view scrolls: white, inset 20 px at the
// sides, 16 px at the top and 10 px at the bottom.
QWidget *qlxRealViewColumn(QScrollArea *area);
