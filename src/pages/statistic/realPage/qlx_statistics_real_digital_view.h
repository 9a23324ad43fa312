#pragma once
// The value tiles of the statistics real data view: a "实时数据" header with
// a settings button and one tile per chosen key with the meter's latest
// value, refreshed after every live-values frame.

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QLXDevice;
class QLXIconButton;
class QLXStatisticsChartCfg;
class QLXText;

class QLXStatisticsRealDigitalView : public QWidget
{
    Q_OBJECT
public:
    QLXStatisticsRealDigitalView(QLXDevice *device, std::shared_ptr<QLXStatisticsChartCfg> chartCfg,
                                 QWidget *parent = nullptr);

    // A section heading: a 2 x 14 dark bar, 8 px, the title in 16 px, free
    // space and a 24 x 24 icon button without tooltip, its pictures drawn in
    // `tint` when that is valid; `button` receives it.
    static QWidget *sectionHeader(const QString &title, const QString &image, const QString &hoverImage,
                                  std::function<void()> onTap, QLXIconButton **button = nullptr,
                                  const QColor &tint = QColor());

    QLXIconButton *settingButton() const { return m_setting; }
    // The shown tiles, in key order.
    QList<QWidget *> tiles() const { return m_tiles; }
    // Key and value text of the tile at `i` as shown.
    QString tileKey(int i) const;
    QString tileValue(int i) const;

    // "设置" with the quantity chooser (900 x 572 in a 620 high panel).
    void openSettings();
    // Builds the tiles again from the configuration.
    void rebuildTiles();

private:
    void updateValues();

    QPointer<QLXDevice> m_device;
    std::shared_ptr<QLXStatisticsChartCfg> m_cfg;
    QLXIconButton *m_setting = nullptr;
    QWidget *m_tileArea = nullptr;
    QList<QWidget *> m_tiles;
    QList<QLXText *> m_values;
    QStringList m_keys;
};
