#pragma once
// One chart of a 1/1 or 1/3 octave record on the history page: either the
// level-time curves over the selected time window, or the band chart, which
// draws the band spectra held at the window's end as bars over a log
// frequency axis with the band table beside it.

#include "pages/common/qlx_history_chart_view.h"

#include <QDateTime>
#include <QPointer>

class QLXOctChartCfg;
class QLXOctHistoryCfg;
class QLXOctHistoryData;
class QScrollArea;

class QLXOctHistoryChartView : public QLXHistoryChartView
{
    Q_OBJECT
public:
    static constexpr int kTableAreaMax = 500;
    static constexpr int kTableGap = 20;
    static constexpr double kBarWidth = 0.7;

    QLXOctHistoryChartView(std::shared_ptr<QLXOctHistoryData> data,
                           std::shared_ptr<QLXOctHistoryCfg> historyCfg, int index,
                           QWidget *parent = nullptr);

    // Width of the band table's scrolled content: 100 per key plus 180.
    static int tableContentWidth(int keyCount) { return keyCount * 100 + 180; }

    std::shared_ptr<QLXOctChartCfg> chartCfg() const;
    bool isBar() const;
    // The band table's sideways scroller as drawn last; null for the level-time kind.
    QScrollArea *tableScroll() const { return m_tableScroll; }

    QLXHistSeriesList _getBarSeries() const;
    QLXHistSeriesList _getLineSeries() const;
    QCustomPlot *_barChartWidget() const;
    QCustomPlot *_lineChartWidget() const;

protected:
    bool hasChartCfg() const override;
    void collectSeries() override;
    QCustomPlot *buildChart(QLXChartTrackball *trackball) const override;
    QWidget *shownContent(QCustomPlot *chart) override;
    QString title() const override;
    QWidget *settingBody(std::function<void()> close, std::function<void()> onChanged) override;
    std::optional<QLXHistCsv> csv() const override;

private:
    // The window's end T: the instant of its row and which pass of that
    // time the row is; nothing off the record's rows.
    std::optional<QLXRowTime> windowEnd() const;
    QWidget *_tableContainer(QWidget *parent);

    std::shared_ptr<QLXOctHistoryData> m_octData;
    std::shared_ptr<QLXOctHistoryCfg> m_octCfg;
    // The band table's sideways position; outlives the rebuilds of the table.
    int tableScrollController = 0;
    QPointer<QScrollArea> m_tableScroll;
};
