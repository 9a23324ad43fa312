#pragma once
// What one chart (or a view's value tiles) shows: its quantity keys in display
// order. Base of the chart configurations of the other apps.

#include "cfg/qlx_json_utils.h"
#include "platform/observable.h"

#include <QByteArray>
#include <QStringList>
#include <optional>

class QLXSLMChartCfg
{
public:
    explicit QLXSLMChartCfg(QStringList listContent = {}) : listContent(std::move(listContent)) {}
    virtual ~QLXSLMChartCfg() = default;
    QLXSLMChartCfg(const QLXSLMChartCfg &) = delete;
    QLXSLMChartCfg &operator=(const QLXSLMChartCfg &) = delete;

    QStringList listContent; // saved under "list"
    QByteArray imageBytes;   // PNG drawn for the report; never saved
    // Page of the band table beside a chart; kept here so any view can reach
    // it through the base. Never saved, 0 after every load.
    Observable<int> pageNum{0};

    virtual ojson toJson() const;
    // Reads a stored chart object into this one; throws std::invalid_argument
    // on a wrong shape (missing or non-text "list", bad enumeration index).
    virtual void load(const ojson &map);
};

namespace qlxchartjson {
// The text list under "list"; throws unless it is an array of texts.
QStringList readList(const ojson &map);
// The enumeration index under `key`: nothing when missing or null, and
// nothing (logged) for a number that is no index below `count`, so the key
// keeps its default alone; throws when the value is not a number at all.
std::optional<long long> readIndex(const ojson &map, const char *key, int count);
ojson listJson(const QStringList &list);
void requireObject(const ojson &map, const char *what);
} // namespace qlxchartjson
