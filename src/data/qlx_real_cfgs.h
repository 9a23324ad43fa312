#pragma once
// Live view configurations of the five measuring apps.

#include "cfg/qlx_real_cfg.h"

class QLXSlmCfg : public QLXRealCfg
{
public:
    QLXSlmCfg() : QLXRealCfg(QStringLiteral("slm")) {}
    void loadJson(const ojson &) override {}
    ojson toJson() const override { return ojson::object(); }
};

class QLXOctCfg : public QLXRealCfg
{
public:
    explicit QLXOctCfg(QString name) : QLXRealCfg(std::move(name)) {}
    void loadJson(const ojson &) override {}
    ojson toJson() const override { return ojson::object(); }
};

class QLXStatisticsCfg : public QLXRealCfg
{
public:
    QLXStatisticsCfg() : QLXRealCfg(QStringLiteral("statistics")) {}
    void loadJson(const ojson &) override {}
    ojson toJson() const override { return ojson::object(); }
};

class QLXFFTCfg : public QLXRealCfg
{
public:
    QLXFFTCfg() : QLXRealCfg(QStringLiteral("fft")) {}
    void loadJson(const ojson &) override {}
    ojson toJson() const override { return ojson::object(); }
};
