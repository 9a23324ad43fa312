#pragma once
// Base of the chart views of a history record page: one entry of a record's
// chart list, drawn in the chart frame with settings, delete and the save
// menu. It keeps the trackball for its life, redraws when an observable it
// reads or the chart list changes, and keeps the series it drew last, from
// which the shown chart, the picture copy and the CSV data are all built.
// A kind says which observables it reads, how it gets its series, how it
// draws them, its title, its chooser and its CSV rows.

#include "pages/common/qlx_chart_style.h"
#include "pages/common/qlx_history_chart_common.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QPointer>
#include <QWidget>

#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>

class ObservableNotifier;
class QLXChartTrackball;
class QLXHistoryCfg;
class QLXHistoryData;

class QLXHistoryChartView : public QWidget
{
    Q_OBJECT
public:
    ~QLXHistoryChartView() override;

    std::shared_ptr<QLXHistoryData> historyData() const { return m_data; }
    std::shared_ptr<QLXHistoryCfg> chartList() const { return m_historyCfg; }
    int index() const { return m_index; }

    // The frame as drawn last; null while the view shows an empty area.
    QLXChartStyle *frame() const { return m_frame; }
    // The shown chart (with the trackball); null without frame or chart.
    QCustomPlot *chart() const { return m_chart; }
    QLXChartTrackball *trackballBehavior() const { return m_trackball; }
    const QLXHistSeriesList &series() const { return seriesList; }
    int builds() const { return m_builds; }

    // The chart built again without trackball, for the saved picture.
    QCustomPlot *buildChartCopy();
    // Writes the chart's data to `path`; nothing without series.
    void _onSaveCsv(const QString &path);
    // Removes this entry from the chart list and saves the local files tree.
    void onDelete();
    // Opens the chooser of this chart's kind.
    void onSetting();

protected:
    QLXHistoryChartView(std::shared_ptr<QLXHistoryData> data, std::shared_ptr<QLXHistoryCfg> historyCfg,
                        int index, QWidget *parent);
    // Call at the end of the subclass's constructor: draws and starts
    // watching `reads` and the chart list.
    void start(std::initializer_list<ObservableNotifier *> reads);

    // Whether the chart list holds an entry at `index`.
    virtual bool hasChartCfg() const = 0;
    // Without an entry: the frame around an empty chart (true), or an empty
    // area without frame.
    virtual bool frameWhenMissing() const { return false; }
    // Fills `seriesList` afresh.
    virtual void collectSeries() = 0;
    // Draws `seriesList`; `trackball` is null for the picture copy.
    virtual QCustomPlot *buildChart(QLXChartTrackball *trackball) const = 0;
    // What the frame shows around the shown chart (a chart beside a table,
    // say); the chart itself by default. The picture copy is the bare chart.
    virtual QWidget *shownContent(QCustomPlot *chart) { return chart; }
    // The title handed to the frame (a key or a translated text).
    virtual QString title() const = 0;
    // The chooser body of this chart for the settings dialog, given the
    // dialog's close function and the action after a confirmed change.
    virtual QWidget *settingBody(std::function<void()> close, std::function<void()> onChanged) = 0;
    // Height of the settings window (the body is 48 less).
    virtual int settingWindowHeight() const { return qlxhistchart::kSettingWindowHeight; }
    // The CSV lists of `seriesList`; nothing when there is nothing to write.
    virtual std::optional<QLXHistCsv> csv() const = 0;

    // Redraws after the current step (or when next shown, while hidden).
    void requestRebuild();
    // After a confirmed chooser change: redraw, then save the local files tree.
    void chartChanged();

    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

    QLXHistSeriesList seriesList;
    // The window the level-time series were collected over: the chart, its
    // copy and the CSV rows read their rows' times from it.
    qlxhistchart::RowWindow seriesWindow;

private:
    void rebuild();
    void place(QWidget *content);

    std::shared_ptr<QLXHistoryData> m_data;
    std::shared_ptr<QLXHistoryCfg> m_historyCfg;
    int m_index;
    QLXChartTrackball *m_trackball = nullptr;
    QPointer<QLXChartStyle> m_frame;
    QPointer<QCustomPlot> m_chart;
    QPointer<QWidget> m_content;
    // The views waiting for a step of their own, first come first.
    static std::deque<QPointer<QLXHistoryChartView>> &ownSteps();
    static void runOwnStepSoon();
    // The rows of the record's window as it stands.
    qint64 windowRows() const;
    // Windows of this many rows and more draw in a step of their own.
    static constexpr qint64 kOwnStepRows = 20000;

    bool m_dirty = false;
    bool m_ownStep = false;
    bool m_collected = false; // seriesList holds what the coming drawing shows
    bool m_rebuildQueued = false;
    int m_builds = 0;
};
