#pragma once
// Base of the live view configurations: one per measuring app, saved under its
// name in "realCfg.json".

#include "cfg/qlx_json_utils.h"

#include <QString>

class QLXRealCfg
{
public:
    explicit QLXRealCfg(QString name) : name(std::move(name)) {}
    virtual ~QLXRealCfg() = default;

    QString name;

    // Loads the stored object; throws on an entry of the wrong shape.
    virtual void loadJson(const ojson &value) = 0;
    virtual ojson toJson() const = 0;
};
