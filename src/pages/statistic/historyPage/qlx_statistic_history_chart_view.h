#pragma once
// One chart of a statistics record on the history page: either the
// level-time curves over the selected time window, or the level
// distribution recorded at the window's end, drawn as step areas.

#include "pages/common/qlx_history_chart_parts.h"

#include <QDateTime>
#include <QWidget>
#include <memory>
#include <vector>

class QCustomPlot;
class QLXChartStyle;
class QLXChartTrackball;
class QLXStatisticsChartCfg;
class QLXStatisticsHistoryCfg;
class QLXStatisticsHistoryData;

class QLXStatisticHistoryChartView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kLineSettingsBody = 572;
    static constexpr int kDistributionSettingsBody = 372;

    QLXStatisticHistoryChartView(std::shared_ptr<QLXStatisticsHistoryData> data,
                                 std::shared_ptr<QLXStatisticsHistoryCfg> historyCfg, int index,
                                 QWidget *parent = nullptr);

    QLXChartStyle *frame() const { return m_frame; }
    // The plot shown in the frame (with the trackball); null without a chart.
    QCustomPlot *plot() const { return m_plot; }
    const std::vector<QLXHistorySeries> &series() const { return seriesList; }
    QLXChartTrackball *trackball() const { return trackballBehavior; }
    int builds() const { return m_builds; }
    // The title handed to the frame.
    QString title() const { return m_title; }

    // The chart without trackball for a saved picture; null without a chart.
    QCustomPlot *_chartCopy() const;
    // The frame's actions.
    void _onSaveCsv(const QString &path);
    void onSetting();
    void onDelete();

private:
    std::shared_ptr<QLXStatisticsChartCfg> chartCfg() const;
    void rebuild();

    std::vector<QLXHistorySeries> _getLineSeries(const QLXStatisticsChartCfg &cfg) const;
    std::vector<QLXHistorySeries> _getStepAreaSeries(const QLXStatisticsChartCfg &cfg) const;
    QCustomPlot *_lineChartWidget(QLXChartTrackball *trackball) const;
    QCustomPlot *_stepAreaChartWidget(QLXChartTrackball *trackball) const;

    std::shared_ptr<QLXStatisticsHistoryData> m_data;
    std::shared_ptr<QLXStatisticsHistoryCfg> m_historyCfg;
    int m_index;

    QLXChartTrackball *trackballBehavior = nullptr;
    std::vector<QLXHistorySeries> seriesList;

    QWidget *m_content = nullptr;
    QLXChartStyle *m_frame = nullptr; // both live inside m_content
    QCustomPlot *m_plot = nullptr;
    bool m_distribution = false;
    QString m_title;
    int m_builds = 0;
};
