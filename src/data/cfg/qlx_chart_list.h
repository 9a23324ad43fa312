#pragma once
// The routines shared by every list of chart configurations: the charts of a
// live view and the record chart lists.

#include "data/cfg/qlx_fft_chart_cfg.h"
#include "data/cfg/qlx_oct_chart_cfg.h"
#include "data/cfg/qlx_slm_chart_cfg.h"
#include "data/cfg/qlx_statistics_chart_cfg.h"
#include "platform/observable.h"

#include <functional>
#include <memory>

using QLXChartList = ObservableList<std::shared_ptr<QLXSLMChartCfg>>;

namespace qlxcharts {
// Appends and gives ["LAF"].
std::shared_ptr<QLXSLMChartCfg> addSlmChart(QLXChartList &list);
// Every add builds the chart whole before it joins the list: the list's
// watchers rebuild at once and read the chart's type as it is then.

// Appends and gives ["LAF"] of `chartType` (`line` unless given).
std::shared_ptr<QLXOctChartCfg> addOctChart(QLXChartList &list, QLXChartType chartType = QLXChartType::line);
// Appends and gives ["LAF"] of `chartType` and the distribution kind `lnType`.
std::shared_ptr<QLXStatisticsChartCfg> addStatisticsChart(QLXChartList &list, QLXChartType chartType,
                                                          QLXLnType lnType);
// Appends and gives ["Lp"] for an `fft` chart, ["LAF"] otherwise.
std::shared_ptr<QLXFFTChartCfg> addFftChart(QLXChartList &list, QLXChartType chartType);
// Removes the chart at `index`; an index outside the list changes nothing.
void deleteChart(QLXChartList &list, int index);

// The chart at `index`, or null outside the list.
template <class T> std::shared_ptr<T> chartAt(const QLXChartList &list, int index)
{
    if (index < 0 || index >= list.size())
        return nullptr;
    return std::static_pointer_cast<T>(list.at(index));
}

// Reads a stored array of chart objects: a non-empty array replaces the list,
// an empty one keeps it. Each element is read into a fresh chart from
// `makeDefault`. On a bad element it throws, and the list holds the charts
// read before it plus that element's default chart. One change notification.
void loadCharts(QLXChartList &list, const ojson &array,
                const std::function<std::shared_ptr<QLXSLMChartCfg>()> &makeDefault);
ojson chartsJson(const QLXChartList &list);
} // namespace qlxcharts
