#pragma once
// The charts a record view shows for one opened record: {"list": [...]}.
// One subclass per kind of record; each starts with one default chart.

#include "data/cfg/qlx_chart_list.h"

#include <QString>

class QLXHistoryCfg
{
public:
    virtual ~QLXHistoryCfg() = default;
    QLXHistoryCfg(const QLXHistoryCfg &) = delete;
    QLXHistoryCfg &operator=(const QLXHistoryCfg &) = delete;

    QLXChartList list; // in display order; elements of the subclass's chart class

    // Reads {"list": [...]}: a non-empty list replaces the charts, an empty
    // one keeps them. Throws std::invalid_argument on a wrong shape.
    virtual void load(const ojson &map) = 0;
    // Removes the chart at `index`; nothing outside the list.
    void deleteChart(int index) { qlxcharts::deleteChart(list, index); }
    ojson toJson() const;
    QString toString() const;

protected:
    QLXHistoryCfg() = default;
    void loadList(const ojson &map, const std::function<std::shared_ptr<QLXSLMChartCfg>()> &makeDefault);
};
