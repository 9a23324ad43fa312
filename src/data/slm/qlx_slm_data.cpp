/*
 * Turns live payloads into sliding curves and reads the text of value tiles back from them. A
 * missing value travels as NaN: updateCurves and breakLines store it, and getLatestRealData shows
 * it as a dash. Curves are found by a linear search on their name.
 */
#include "data/slm/qlx_slm_data.h"

#include "utils/qlx_functions.h"

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

bool QLXSLMData::isRunningKey(const QString &key)
{
    static const std::array<QString, 9> timeWeighted = {
        QStringLiteral("LAF"), QStringLiteral("LAS"), QStringLiteral("LAI"),
        QStringLiteral("LCF"), QStringLiteral("LCS"), QStringLiteral("LCI"),
        QStringLiteral("LZF"), QStringLiteral("LZS"), QStringLiteral("LZI")};
    for (const QString &k : timeWeighted)
        if (k == key)
            return false;
    return true;
}

QLXTimeSeriesCurve *QLXSLMData::getSeries(const QString &key) const
{
    for (const auto &c : curves)
        if (c->name == key)
            return c.get();
    return nullptr;
}

QLXTimeSeriesCurve *QLXSLMData::getOrCreateSeries(const QString &key)
{
    if (auto *c = getSeries(key))
        return c;
    // Each curve is its own heap object, so pointers handed out earlier stay valid when the vector
    // grows.
    curves.push_back(std::make_unique<QLXTimeSeriesCurve>(key));
    return curves.back().get();
}

void QLXSLMData::updateCurves(QLXDeviceStatus status, const ojson &values)
{
    if (!values.is_object())
        throw std::invalid_argument("live values are not an object");
    const QDateTime now = QDateTime::currentDateTime();
    const bool running = status == QLXDeviceStatus::running;
    for (const auto &[k, v] : values.items()) {
        // Checked before the running test, so a key that would get NaN anyway must still hold a
        // number.
        if (!v.is_number())
            throw std::invalid_argument("live value of " + k + " is not a number: " + v.dump());
        const QString key = qlxjson::toQString(k);
        const double value =
            (!running && isRunningKey(key)) ? std::numeric_limits<double>::quiet_NaN() : v.get<double>();
        getOrCreateSeries(key)->addData(now, value);
    }
}

void QLXSLMData::breakLines()
{
    // A curve already ending in NaN is skipped, so a second call adds nothing. A last point at
    // 5.000 s gets its break at 5.001 s, which takes a place in the window.
    for (const auto &c : curves)
        if (!c->values.isEmpty() && !c->times.isEmpty() && !std::isnan(c->values.last()))
            c->addData(c->times.last().addMSecs(1), std::numeric_limits<double>::quiet_NaN());
}

QString QLXSLMData::getLatestRealData(QLXDeviceStatus status, const QString &key) const
{
    const QString none = QStringLiteral("-");
    // Tested before the lookup, because the curve may still end in a number from when the meter
    // ran.
    if (isRunningKey(key) && status != QLXDeviceStatus::running)
        return none;
    const QLXTimeSeriesCurve *c = getSeries(key);
    if (!c || c->values.isEmpty())
        return none;
    const double last = c->values.last();
    if (std::isnan(last))
        return none;
    return QLXFunctions::formatFixed1(last);
}
