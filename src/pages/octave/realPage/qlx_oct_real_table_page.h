#pragma once
// The band table beside a live octave band chart: one row per band, one
// column per key of the chart, the level of each band with " dB" or "-".
// 1/3-octave bands come in three pages with page buttons; the page lives in
// the chart configuration, so each chart keeps its own.

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLXDevice;
class QLXElevatedButton;
class QLXOctCfg;
class QLXOctChartCfg;

class QLXOctRealTableView : public QWidget
{
    Q_OBJECT
public:
    QLXOctRealTableView(QLXDevice *device, int chartIndex, QLXOctCfg *octCfg, QWidget *parent = nullptr);

    // "16 Hz", "31.5 Hz", "1k Hz", "6.3k Hz", "12.5k Hz".
    static QString bandLabel(double hz);

    // The cells as shown: the header row, then one row per band.
    QStringList headers() const { return m_headers; }
    QList<QStringList> rows() const { return m_rows; }
    QWidget *table() const { return m_table; }
    // "1", "2", "3" with 1/3-octave bands, none otherwise.
    QList<QLXElevatedButton *> pageButtons() const { return m_pageButtons; }

    static constexpr int kRowHeight = 26;

    // Reads the keys, bands and levels again (also after a settings change).
    void rebuild();

private:
    std::shared_ptr<QLXOctChartCfg> chartCfg() const;
    void rebuildPageButtons();

    QPointer<QLXDevice> m_device;
    int m_chartIndex;
    QLXOctCfg *m_cfg;
    QWidget *m_table = nullptr;
    QWidget *m_pager = nullptr;
    QList<QLXElevatedButton *> m_pageButtons;
    QMetaObject::Connection m_pageConn;
    bool m_thirds = false;
    int m_shownPage = -1;
    QStringList m_headers;
    QList<QStringList> m_rows;
};
