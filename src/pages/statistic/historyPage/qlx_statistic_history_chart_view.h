#pragma once
// One chart of a statistics record on the history page: either the
// level-time curves over the selected time window, or the level
// distribution recorded at the window's end, drawn as step areas.

#include "pages/common/qlx_history_chart_view.h"

class QLXStatisticsChartCfg;
class QLXStatisticsHistoryCfg;
class QLXStatisticsHistoryData;

class QLXStatisticHistoryChartView : public QLXHistoryChartView
{
    Q_OBJECT
public:
    static constexpr double kDbMax = 160;
    static constexpr int kLineSettingBody = 572;

    QLXStatisticHistoryChartView(std::shared_ptr<QLXStatisticsHistoryData> data,
                                 std::shared_ptr<QLXStatisticsHistoryCfg> historyCfg, int index,
                                 QWidget *parent = nullptr);

    std::shared_ptr<QLXStatisticsChartCfg> chartCfg() const;
    bool isDistribution() const;

    QLXHistSeriesList _getLineSeries() const;
    QLXHistSeriesList _getStepAreaSeries() const;
    QCustomPlot *_lineChartWidget() const;
    QCustomPlot *_stepAreaChartWidget() const;

protected:
    bool hasChartCfg() const override;
    void collectSeries() override;
    QCustomPlot *buildChart(QLXChartTrackball *trackball) const override;
    QString title() const override;
    QWidget *settingBody(std::function<void()> close, std::function<void()> onChanged) override;
    int settingWindowHeight() const override;
    std::optional<QLXHistCsv> csv() const override;

private:
    std::shared_ptr<QLXStatisticsHistoryData> m_statData;
    std::shared_ptr<QLXStatisticsHistoryCfg> m_statCfg;
};
