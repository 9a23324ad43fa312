#pragma once
// One chart of a 1/1 or 1/3 octave record on the history page: either the
// level-time curves over the selected time window, or the band chart, which
// draws the band spectra held at the window's end as bars over a log
// frequency axis with the band table beside it.

#include "pages/common/qlx_history_chart_parts.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

class QCustomPlot;
class QLXChartStyle;
class QLXChartTrackball;
class QLXOctChartCfg;
class QLXOctHistoryCfg;
class QLXOctHistoryData;
class QScrollArea;

class QLXOctHistoryChartView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTableAreaMax = 500;
    static constexpr int kTableGap = 20;

    QLXOctHistoryChartView(std::shared_ptr<QLXOctHistoryData> data,
                           std::shared_ptr<QLXOctHistoryCfg> historyCfg, int index,
                           QWidget *parent = nullptr);

    // Width of the band table's scrolled content: 100 per key plus 180.
    static int tableContentWidth(int keyCount) { return keyCount * 100 + 180; }

    QLXChartStyle *frame() const { return m_frame; }
    // The plot shown in the frame (with the trackball); null without a chart.
    QCustomPlot *plot() const { return m_plot; }
    QScrollArea *tableScroll() const { return m_tableScroll; }
    const std::vector<QLXHistorySeries> &series() const { return seriesList; }
    QLXChartTrackball *trackball() const { return trackballBehavior; }
    int builds() const { return m_builds; }

    // The chart without trackball (and without the band table) for a saved
    // picture; null without a chart.
    QCustomPlot *_chartCopy() const;
    // The frame's actions, reachable for tests and the frame alike.
    void _onSaveCsv(const QString &path);
    void onSetting();
    void onDelete();

private:
    std::shared_ptr<QLXOctChartCfg> chartCfg() const;
    bool isBar(const QLXOctChartCfg &cfg) const;
    void rebuild();
    QDateTime windowEnd() const;

    std::vector<QLXHistorySeries> _getBarSeries(const QLXOctChartCfg &cfg) const;
    std::vector<QLXHistorySeries> _getLineSeries(const QLXOctChartCfg &cfg) const;
    QCustomPlot *_barChartWidget(QLXChartTrackball *trackball) const;
    QCustomPlot *_lineChartWidget(QLXChartTrackball *trackball) const;
    QWidget *_tableContainer(const std::shared_ptr<QLXOctChartCfg> &cfg, QWidget *parent);

    std::shared_ptr<QLXOctHistoryData> m_data;
    std::shared_ptr<QLXOctHistoryCfg> m_historyCfg;
    int m_index;

    QLXChartTrackball *trackballBehavior = nullptr;
    std::vector<QLXHistorySeries> seriesList;
    // The band table's sideways position; outlives the rebuilds of the table.
    int tableScrollController = 0;

    QWidget *m_content = nullptr;
    QLXChartStyle *m_frame = nullptr; // these three live inside m_content
    QCustomPlot *m_plot = nullptr;
    QScrollArea *m_tableScroll = nullptr;
    bool m_barShown = false;
    int m_builds = 0;
};
