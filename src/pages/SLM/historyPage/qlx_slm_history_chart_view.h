#pragma once
// One level-time chart of an SLM record over the record's selected time
// window, in the chart frame with settings, delete and the save menu.

#include "pages/common/qlx_history_chart_view.h"

class QLXSLMHistoryCfg;
class QLXSLMHistoryData;
class QLXSLMChartCfg;

class QLXSlmHistoryChartView : public QLXHistoryChartView
{
    Q_OBJECT
public:
    QLXSlmHistoryChartView(std::shared_ptr<QLXSLMHistoryData> data,
                           std::shared_ptr<QLXSLMHistoryCfg> historyCfg, int index,
                           QWidget *parent = nullptr);

    std::shared_ptr<QLXSLMChartCfg> chartCfg() const;

    // The series of the chart's keys over `window`.
    QLXHistSeriesList getSeries(const qlxhistchart::RowWindow &window) const;
    // The chart of `seriesList` over that window.
    QCustomPlot *_chartWidget(const qlxhistchart::RowWindow &window, QLXChartTrackball *trackball) const;

protected:
    bool hasChartCfg() const override;
    bool frameWhenMissing() const override { return true; }
    void collectSeries() override;
    QCustomPlot *buildChart(QLXChartTrackball *trackball) const override;
    QString title() const override;
    QWidget *settingBody(std::function<void()> close, std::function<void()> onChanged) override;
    std::optional<QLXHistCsv> csv() const override;

private:
    std::shared_ptr<QLXSLMHistoryData> m_slmData;
    std::shared_ptr<QLXSLMHistoryCfg> m_slmCfg;
};
