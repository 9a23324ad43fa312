/*
 * Converts chart configurations to and from JSON, with shared helpers for the key list and the
 * enum indexes. Loading is strict about shape and lenient about range: a missing list or a value
 * of the wrong type throws std::invalid_argument, while an unusable index is logged and leaves the
 * current setting. The load routines read everything that can throw before they assign, so a
 * rejected object leaves the chart as it was. They reset pageNum last, once the new content is in
 * place.
 */
#include "data/cfg/qlx_fft_chart_cfg.h"
#include "data/cfg/qlx_oct_chart_cfg.h"
#include "data/cfg/qlx_slm_chart_cfg.h"
#include "data/cfg/qlx_statistics_chart_cfg.h"

#include <stdexcept>

namespace qlxchartjson {

void requireObject(const ojson &map, const char *what)
{
    if (!map.is_object())
        throw std::invalid_argument(std::string(what) + " is not an object");
}

QStringList readList(const ojson &map)
{
    requireObject(map, "chart");
    const auto it = map.find("list");
    if (it == map.end() || !it->is_array())
        throw std::invalid_argument("chart without a \"list\" array");
    QStringList out;
    out.reserve(qsizetype(it->size()));
    for (const auto &e : *it) {
        // One element that is no text rejects the whole chart; an empty array passes and gives an
        // empty list.
        if (!e.is_string())
            throw std::invalid_argument("chart \"list\" holds a non-text: " + e.dump());
        out.append(qlxjson::toQString(e.get<std::string>()));
    }
    return out;
}

std::optional<long long> readIndex(const ojson &map, const char *key, int count)
{
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return std::nullopt;
    if (!it->is_number())
        throw std::invalid_argument(std::string("\"") + key + "\" is not a number: " + it->dump());
    // Unsigned numbers are compared as unsigned, since one beyond the long long range, such as
    // 18446744073709551615, could turn negative if read as signed and must not reach the cast
    // below. With count 3, 2 is taken, while 3, -1 and the real 2.0 fall through to the warning.
    const bool usable = it->is_number_unsigned() ? it->get<unsigned long long>() < (unsigned long long)count
                                                 : it->is_number_integer() && it->get<long long>() >= 0 &&
                                                       it->get<long long>() < count;
    if (usable)
        return it->get<long long>();
    // One chart's kind out of range is no reason to lose the whole layout.
    qlxlog::warning(QStringLiteral("chart configuration: \"%1\" %2 is no index below %3, default kept")
                        .arg(QString::fromLatin1(key), qlxjson::toQString(it->dump()))
                        .arg(count));
    // Same answer as for a missing or null key, so callers leave the member untouched in all three
    // cases.
    return std::nullopt;
}

ojson listJson(const QStringList &list)
{
    ojson a = ojson::array();
    for (const QString &s : list)
        a.push_back(qlxjson::toStd(s));
    return a;
}

} // namespace qlxchartjson

using namespace qlxchartjson;

namespace {
// One routine for the two classes with a saved chart type.
ojson chartTypeJson(const QStringList &list, QLXChartType type)
{
    ojson o = ojson::object();
    o["list"] = listJson(list);
    o["chartType"] = qlxchart::index(type);
    return o;
}

void loadWithChartType(const ojson &map, QStringList &list, QLXChartType &type, Observable<int> &pageNum)
{
    // Held aside until readIndex has passed too: a "chartType" that is a text throws there, and
    // list must not have changed by then.
    QStringList keys = readList(map);
    const auto t = readIndex(map, "chartType", int(kAllChartTypes.size()));
    list = std::move(keys);
    // Dereferenced unchecked: the count given to readIndex keeps t below the number of chart
    // types, so the two must stay in step.
    if (t)
        type = *qlxchart::chartTypeFromIndex(*t);
    pageNum.set(0);
}
} // namespace

ojson QLXSLMChartCfg::toJson() const
{
    ojson o = ojson::object();
    o["list"] = listJson(listContent);
    return o;
}

void QLXSLMChartCfg::load(const ojson &map)
{
    // readList throws before the assignment happens, so a bad map keeps the old keys and page.
    listContent = readList(map);
    pageNum.set(0);
}

ojson QLXOctChartCfg::toJson() const
{
    return chartTypeJson(listContent, chartType);
}
void QLXOctChartCfg::load(const ojson &map)
{
    loadWithChartType(map, listContent, chartType, pageNum);
}

ojson QLXFFTChartCfg::toJson() const
{
    return chartTypeJson(listContent, chartType);
}
void QLXFFTChartCfg::load(const ojson &map)
{
    loadWithChartType(map, listContent, chartType, pageNum);
}

ojson QLXStatisticsChartCfg::toJson() const
{
    // Extends the shared form with the distribution kind; load below must read the same key names.
    ojson o = chartTypeJson(listContent, chartType);
    o["qlxLnType"] = qlxchart::index(qlxLnType);
    return o;
}

void QLXStatisticsChartCfg::load(const ojson &map)
{
    // Does not go through loadWithChartType, because that would assign the list and type before
    // "qlxLnType" is read, and a throw there would leave the chart half loaded.
    QStringList keys = readList(map);
    const auto t = readIndex(map, "chartType", int(kAllChartTypes.size()));
    const auto ln = readIndex(map, "qlxLnType", int(kAllLnTypes.size()));
    listContent = std::move(keys);
    if (t)
        chartType = *qlxchart::chartTypeFromIndex(*t);
    if (ln)
        qlxLnType = *qlxchart::lnTypeFromIndex(*ln);
    pageNum.set(0);
}
