/*
 * Loads and saves the chart lists of the record views. Each subclass's load hands loadList a
 * factory for its own chart class; loadList checks the outer object and passes the array to
 * loadCharts, which fills one fresh chart per element. The factory settles what a chart keeps when
 * its stored object lacks an optional key.
 */
#include "data/cfg/qlx_fft_history_cfg.h"
#include "data/cfg/qlx_oct_history_cfg.h"
#include "data/cfg/qlx_slm_history_cfg.h"
#include "data/cfg/qlx_statistics_history_cfg.h"
#include "report/qlx_report_data.h"

#include <stdexcept>

ojson QLXHistoryCfg::toJson() const
{
    ojson o = ojson::object();
    o["list"] = qlxcharts::chartsJson(list);
    return o;
}

QString QLXHistoryCfg::toString() const
{
    return qlxjson::toQString(toJson().dump());
}

void QLXHistoryCfg::loadList(const ojson &map,
                             const std::function<std::shared_ptr<QLXSLMChartCfg>()> &makeDefault)
{
    qlxchartjson::requireObject(map, "record chart list");
    const auto it = map.find("list");
    if (it == map.end())
        throw std::invalid_argument("record chart list without \"list\"");
    qlxcharts::loadCharts(list, *it, makeDefault);
}

void QLXSLMHistoryCfg::load(const ojson &map)
{
    loadList(map, [] { return std::make_shared<QLXSLMChartCfg>(QStringList{QStringLiteral("LAF")}); });
}

void QLXOctHistoryCfg::load(const ojson &map)
{
    loadList(map, [] { return std::make_shared<QLXOctChartCfg>(QStringList{QStringLiteral("LAF")}); });
}

void QLXFFTHistoryCfg::load(const ojson &map)
{
    // Must make QLXFFTChartCfg objects, as getChartCfg casts to that class without a check. The
    // type defaults to line, hence the "LAF" key, just as add() gives.
    loadList(map, [] { return std::make_shared<QLXFFTChartCfg>(QStringList{QStringLiteral("LAF")}); });
}

namespace {
std::shared_ptr<QLXStatisticsChartCfg> statisticsRecordDefault()
{
    // Keep in step with add() below, so that a chart read without its type keys matches a newly
    // added one.
    return std::make_shared<QLXStatisticsChartCfg>(QStringList{QStringLiteral("LAF")}, QLXChartType::line,
                                                   QLXLnType::ln);
}
} // namespace

std::shared_ptr<QLXStatisticsChartCfg> QLXStatisticsHistoryCfg::add()
{
    return qlxcharts::addStatisticsChart(list, QLXChartType::line, QLXLnType::ln);
}

void QLXStatisticsHistoryCfg::load(const ojson &map)
{
    loadList(map, statisticsRecordDefault);
}

QString QLXStatisticsHistoryCfg::getChartTitle(int index) const
{
    const auto c = getChartCfg(index);
    // Only step area charts have a title here. The null test comes first, as an index outside the
    // list gives no chart to ask.
    if (!c || c->chartType != QLXChartType::stepArea)
        return QString();
    return QLXReportData::getTranslateStr(qlxchart::distributionTitleKey(c->qlxLnType));
}
