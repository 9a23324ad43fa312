#pragma once
// The chart grid of a history record page: one framed box per entry of the
// chart list in use, rebuilt whenever the list gains or loses an entry. It
// adds, removes and changes no chart itself. One container per record kind;
// an empty list shows the "图形显示区域" placeholder.

#include "utils/qlx_app_type.h"

#include <QWidget>
#include <memory>

class QLXBaseData;
class QLXFFTHistoryCfg;
class QLXFFTHistoryData;
class QLXHistoryCfg;
class QLXOctHistoryCfg;
class QLXOctHistoryData;
class QLXSLMHistoryCfg;
class QLXSLMHistoryData;
class QLXStatisticsHistoryCfg;
class QLXStatisticsHistoryData;

// The frame every chart view stands in.
class QLXHistoryChartBox : public QWidget
{
    Q_OBJECT
public:
    QLXHistoryChartBox(QWidget *chart, int height, QWidget *parent = nullptr);
    QWidget *chart() const { return m_chart; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QWidget *m_chart;
};

class QLXHistoryChartContainerBase : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kChartHeight = 318;
    static constexpr int kGap = 10;

    // The container of a record's kind; nothing when the record or the list
    // is not of that kind.
    static QWidget *create(QLXAppType app, const std::shared_ptr<QLXBaseData> &data,
                           const std::shared_ptr<QLXHistoryCfg> &historyCfg);

    // The boxes in entry order.
    QList<QLXHistoryChartBox *> boxes() const;
    int builds() const { return m_builds; }

protected:
    QLXHistoryChartContainerBase(std::shared_ptr<QLXHistoryCfg> historyCfg, QWidget *parent);
    // Call at the end of the subclass's constructor.
    void start();
    virtual QWidget *_gridView(QWidget *parent) = 0;
    int count() const;
    // Entries taken in pairs, an odd last one in a full-width row: the rule of
    // the SLM, statistics and FFT grids.
    QWidget *_layoutCharts(QWidget *parent, const std::function<QWidget *(int index)> &singleChartView);
    static QWidget *row(QWidget *parent, QList<QWidget *> boxes);

private:
    void rebuild();

    std::shared_ptr<QLXHistoryCfg> m_cfg;
    QWidget *m_content = nullptr;
    int m_builds = 0;
};

class QLXSlmHistoryChartContainer : public QLXHistoryChartContainerBase
{
    Q_OBJECT
public:
    QLXSlmHistoryChartContainer(std::shared_ptr<QLXSLMHistoryData> data,
                                std::shared_ptr<QLXSLMHistoryCfg> historyCfg, QWidget *parent = nullptr);

protected:
    QWidget *_gridView(QWidget *parent) override;
    QWidget *singleChartView(int index);

private:
    std::shared_ptr<QLXSLMHistoryData> m_data;
    std::shared_ptr<QLXSLMHistoryCfg> m_historyCfg;
};

class QLXStatisticHistoryChartContainer : public QLXHistoryChartContainerBase
{
    Q_OBJECT
public:
    QLXStatisticHistoryChartContainer(std::shared_ptr<QLXStatisticsHistoryData> data,
                                      std::shared_ptr<QLXStatisticsHistoryCfg> historyCfg,
                                      QWidget *parent = nullptr);

protected:
    QWidget *_gridView(QWidget *parent) override;
    QWidget *singleChartView(int index);

private:
    std::shared_ptr<QLXStatisticsHistoryData> m_data;
    std::shared_ptr<QLXStatisticsHistoryCfg> m_historyCfg;
};

class QLXFFTHistoryChartContainer : public QLXHistoryChartContainerBase
{
    Q_OBJECT
public:
    QLXFFTHistoryChartContainer(std::shared_ptr<QLXFFTHistoryData> data,
                                std::shared_ptr<QLXFFTHistoryCfg> historyCfg, QWidget *parent = nullptr);

protected:
    QWidget *_gridView(QWidget *parent) override;
    QWidget *singleChartView(int index);

private:
    std::shared_ptr<QLXFFTHistoryData> m_data;
    std::shared_ptr<QLXFFTHistoryCfg> m_historyCfg;
};

class QLXOctHistoryChartContainer : public QLXHistoryChartContainerBase
{
    Q_OBJECT
public:
    QLXOctHistoryChartContainer(std::shared_ptr<QLXOctHistoryData> data,
                                std::shared_ptr<QLXOctHistoryCfg> historyCfg, QWidget *parent = nullptr);

    // 438 for a band chart of a 1/1 record, 468 of a 1/3 record, 318 otherwise.
    int boxHeight(int index) const;

protected:
    QWidget *_gridView(QWidget *parent) override;
    QWidget *_charts(QWidget *parent);
    QWidget *_childChart(int index);

private:
    bool isBar(int index) const;

    std::shared_ptr<QLXOctHistoryData> m_data;
    std::shared_ptr<QLXOctHistoryCfg> m_historyCfg;
};
