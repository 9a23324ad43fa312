#pragma once
// The value tiles of a live view: a "实时数据" header with its settings
// button above one tile per key of a chart configuration, wrapping into rows.
// Only the value texts follow the meter's live frames; the tiles themselves
// are rebuilt when their key list is changed in the settings dialog. The
// SLM, FFT and octave views show it with their own tile configuration.

#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

class QLXDevice;
class QLXRealSectionHeader;
class QLXSLMChartCfg;
class QLXText;

class QLXSlmRealDigitalView : public QWidget
{
    Q_OBJECT
public:
    QLXSlmRealDigitalView(QLXDevice *device, std::shared_ptr<QLXSLMChartCfg> chartCfg,
                          QWidget *parent = nullptr);

    QLXRealSectionHeader *header() const { return m_header; }
    QList<QWidget *> tiles() const { return m_tiles; }
    // The key and the value text of each tile, in order.
    QStringList tileKeys() const;
    QStringList tileValues() const;

    void openSetting();

private:
    void rebuildTiles();
    void updateValues();

    QPointer<QLXDevice> m_device;
    std::shared_ptr<QLXSLMChartCfg> m_cfg;
    QLXRealSectionHeader *m_header = nullptr;
    QWidget *m_tileArea = nullptr;
    QList<QWidget *> m_tiles;
    QList<QLXText *> m_values;
};
