/*
 * Creates, removes, loads and saves the charts of a shared chart list. The add routines finish a
 * chart, then append it and return the same shared object, so the caller's later changes reach the
 * chart in the list. Loading collects the new charts in a vector and hands them over in a single
 * assign, and saving lets each chart write its own class's keys through the virtual toJson.
 */
#include "data/cfg/qlx_chart_list.h"

#include <stdexcept>
#include <vector>

namespace qlxcharts {

std::shared_ptr<QLXSLMChartCfg> addSlmChart(QLXChartList &list)
{
    auto c = std::make_shared<QLXSLMChartCfg>(QStringList{QStringLiteral("LAF")});
    list.append(c);
    return c;
}

std::shared_ptr<QLXOctChartCfg> addOctChart(QLXChartList &list, QLXChartType chartType)
{
    auto c = std::make_shared<QLXOctChartCfg>(QStringList{QStringLiteral("LAF")}, chartType);
    list.append(c);
    return c;
}

std::shared_ptr<QLXStatisticsChartCfg> addStatisticsChart(QLXChartList &list, QLXChartType chartType,
                                                          QLXLnType lnType)
{
    auto c = std::make_shared<QLXStatisticsChartCfg>(QStringList{QStringLiteral("LAF")}, chartType, lnType);
    list.append(c);
    return c;
}

std::shared_ptr<QLXFFTChartCfg> addFftChart(QLXChartList &list, QLXChartType chartType)
{
    const QString key = chartType == QLXChartType::fft ? QStringLiteral("Lp") : QStringLiteral("LAF");
    auto c = std::make_shared<QLXFFTChartCfg>(QStringList{key}, chartType);
    list.append(c);
    return c;
}

void deleteChart(QLXChartList &list, int index)
{
    list.removeAt(index);
}

void loadCharts(QLXChartList &list, const ojson &array,
                const std::function<std::shared_ptr<QLXSLMChartCfg>()> &makeDefault)
{
    if (!array.is_array())
        throw std::invalid_argument("charts are not an array");
    if (array.empty())
        return;
    std::vector<std::shared_ptr<QLXSLMChartCfg>> charts;
    charts.reserve(array.size());
    try {
        for (const auto &element : array) {
            // Added before it is read, so a chart whose load throws is still in the vector when
            // the handler assigns it. For good, bad, good the list ends up with two charts, the
            // second still at its defaults, and the third is never read.
            charts.push_back(makeDefault());
            charts.back()->load(element);
        }
    } catch (...) {
        // Replaces the old charts even on failure; the rethrow then tells the caller that the load
        // was incomplete.
        list.assign(std::move(charts));
        throw;
    }
    list.assign(std::move(charts));
}

ojson chartsJson(const QLXChartList &list)
{
    ojson a = ojson::array();
    for (const auto &c : list)
        a.push_back(c->toJson());
    return a;
}

} // namespace qlxcharts
