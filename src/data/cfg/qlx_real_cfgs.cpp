/*
 * Builds, saves and restores the live view configurations of the slm, octave, statistics and fft
 * apps. Each constructor creates the value tiles, the record chart list and a first chart, so
 * loading fills existing objects in place. Saving goes through cfgJson, which gives all four the
 * same layout apart from the name of the history key. Loading checks each key with member(); slm
 * demands all three keys, while the others go through loadOptional. Parts are loaded one after
 * another, so an exception leaves the parts loaded before it changed.
 */
#include "data/qlx_real_cfgs.h"

#include <stdexcept>

namespace {
const char kDigital[] = "DigitalCfg";
const char kCharts[] = "charts";

// The value under `key` when present; throws when it is present (null
// included) but not of the wanted kind, or missing while required.
const ojson *member(const ojson &value, const char *key, bool wantArray, bool required)
{
    const auto it = value.find(key);
    if (it == value.end()) {
        if (required)
            throw std::invalid_argument(std::string("missing \"") + key + "\"");
        return nullptr;
    }
    if (wantArray ? !it->is_array() : !it->is_object())
        throw std::invalid_argument(std::string("\"") + key + "\" has the wrong type: " + it->dump());
    // The pointer leads into `value` itself, so it may be used only while that object lives
    // unchanged.
    return &*it;
}

// `historyKey` differs by app, and the same text must be given in the matching loadJson:
// loadOptional takes a key it does not find as missing and skips it without an error.
ojson cfgJson(const QLXSLMChartCfg &digital, const QLXChartList &charts, const char *historyKey,
              const QLXHistoryCfg &history)
{
    ojson o = ojson::object();
    o[kDigital] = digital.toJson();
    o[kCharts] = qlxcharts::chartsJson(charts);
    o[historyKey] = history.toJson();
    return o;
}

// The parts come in by base reference; the virtual load() still reads the fields of the app's own
// chart type. `makeDefault` gives loadCharts a chart of that type.
void loadOptional(const ojson &value, QLXSLMChartCfg &digital, const char *historyKey, QLXHistoryCfg &history,
                  QLXChartList &charts, const std::function<std::shared_ptr<QLXSLMChartCfg>()> &makeDefault)
{
    qlxchartjson::requireObject(value, "live view configuration");
    if (const ojson *d = member(value, kDigital, false, false))
        digital.load(*d);
    if (const ojson *h = member(value, historyKey, false, false))
        history.load(*h);
    if (const ojson *c = member(value, kCharts, true, false))
        qlxcharts::loadCharts(charts, *c, makeDefault);
}

QStringList laf()
{
    return {QStringLiteral("LAF")};
}
} // namespace

// --- slm

QLXSlmCfg::QLXSlmCfg()
    : QLXRealCfg(QStringLiteral("slm")), digitalCfg(std::make_shared<QLXSLMChartCfg>(laf())),
      slmHistoryCfg(std::make_shared<QLXSLMHistoryCfg>())
{
    add();
}

void QLXSlmCfg::loadJson(const ojson &value)
{
    qlxchartjson::requireObject(value, "live view configuration");
    // Dereferencing without a check relies on the last argument: with `required` true, member()
    // throws instead of returning nullptr.
    digitalCfg->load(*member(value, kDigital, false, true));
    slmHistoryCfg->load(*member(value, "slmHistoryCfg", false, true));
    qlxcharts::loadCharts(charts, *member(value, kCharts, true, true),
                          [] { return std::make_shared<QLXSLMChartCfg>(laf()); });
}

ojson QLXSlmCfg::toJson() const
{
    return cfgJson(*digitalCfg, charts, "slmHistoryCfg", *slmHistoryCfg);
}

// --- oct1, oct3

QLXOctCfg::QLXOctCfg(QString name)
    : QLXRealCfg(std::move(name)),
      qlxOctDigitalCfg(std::make_shared<QLXOctChartCfg>(laf(), QLXChartType::line)),
      octHistoryCfg(std::make_shared<QLXOctHistoryCfg>())
{
    addChart(QLXChartType::line);
}

void QLXOctCfg::loadJson(const ojson &value)
{
    loadOptional(value, *qlxOctDigitalCfg, "octHistoryCfg", *octHistoryCfg, charts,
                 [] { return std::make_shared<QLXOctChartCfg>(laf(), QLXChartType::line); });
}

ojson QLXOctCfg::toJson() const
{
    return cfgJson(*qlxOctDigitalCfg, charts, "octHistoryCfg", *octHistoryCfg);
}

// --- statistics

namespace {
// Used both for the value tiles and as the chart factory while loading, so the two start with the
// same settings.
std::shared_ptr<QLXStatisticsChartCfg> distributionChart()
{
    return std::make_shared<QLXStatisticsChartCfg>(laf(), QLXChartType::stepArea, QLXLnType::ln);
}
} // namespace

QLXStatisticsCfg::QLXStatisticsCfg()
    : QLXRealCfg(QStringLiteral("statistics")), qlxDigitalCfg(distributionChart()),
      historyCfg(std::make_shared<QLXStatisticsHistoryCfg>())
{
    // The first live chart shows curves over time, whereas add() appends a `stepArea` chart.
    addChart(QLXChartType::line, QLXLnType::ln);
}

std::shared_ptr<QLXStatisticsChartCfg> QLXStatisticsCfg::add()
{
    return qlxcharts::addStatisticsChart(charts, QLXChartType::stepArea, QLXLnType::ln);
}

void QLXStatisticsCfg::loadJson(const ojson &value)
{
    loadOptional(value, *qlxDigitalCfg, "HistoryCfg", *historyCfg, charts, distributionChart);
}

ojson QLXStatisticsCfg::toJson() const
{
    return cfgJson(*qlxDigitalCfg, charts, "HistoryCfg", *historyCfg);
}

// --- fft

QLXFFTCfg::QLXFFTCfg()
    : QLXRealCfg(QStringLiteral("fft")),
      qlxDigitalCfg(std::make_shared<QLXFFTChartCfg>(laf(), QLXChartType::line)),
      historyCfg(std::make_shared<QLXFFTHistoryCfg>())
{
    addChart(QLXChartType::line);
}

void QLXFFTCfg::loadJson(const ojson &value)
{
    // Charts made here start from "Lp", unlike the value tiles, which start from "LAF".
    loadOptional(value, *qlxDigitalCfg, "HistoryCfg", *historyCfg, charts, [] {
        return std::make_shared<QLXFFTChartCfg>(QStringList{QStringLiteral("Lp")}, QLXChartType::line);
    });
}

ojson QLXFFTCfg::toJson() const
{
    return cfgJson(*qlxDigitalCfg, charts, "HistoryCfg", *historyCfg);
}
