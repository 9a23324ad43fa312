#pragma once
// Base of the live view configurations: one per measuring app, saved under its
// name in "realCfg.json".

#include "cfg/qlx_json_utils.h"
#include "data/cfg/qlx_chart_list.h"

#include <QString>

class QLXRealCfg
{
public:
    explicit QLXRealCfg(QString name) : name(std::move(name)) {}
    virtual ~QLXRealCfg() = default;
    QLXRealCfg(const QLXRealCfg &) = delete;
    QLXRealCfg &operator=(const QLXRealCfg &) = delete;

    // The live view's charts in display order; elements of the subclass's
    // chart class.
    QLXChartList charts;
    QString name;

    // Removes the chart at `index`; nothing outside the list.
    void deleteChart(int index) { qlxcharts::deleteChart(charts, index); }

    // Loads the stored object; throws on an entry of the wrong shape.
    virtual void loadJson(const ojson &value) = 0;
    virtual ojson toJson() const = 0;
};
