/*
 * Turns a band payload into one curve per quantity key, sorted by frequency. updateCurves reads
 * the levels of a key, gets each x from convertToFreq, and looks up the curve with getSeries or
 * creates it on first sight. Curves are refilled in place and held by unique_ptr, so a pointer
 * from getSeries stays valid when more keys arrive.
 */
#include "data/octave/qlx_oct_data.h"

#include "data/slm/qlx_slm_data.h"
#include "utils/qlx_functions.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

QLXSeriesCurve *QLXOctData::getSeries(const QString &key) const
{
    for (const auto &c : curves)
        if (c->name == key)
            return c.get();
    return nullptr;
}

double QLXOctData::convertToFreq(const QString &label)
{
    QString s = label;
    // The unit goes first, then the factor: "16kHz" becomes "16k", then "16", and returns 16000.
    s.remove(QStringLiteral("Hz"));
    if (s.contains(QLatin1Char('k'), Qt::CaseInsensitive)) {
        s.remove(QLatin1Char('k'), Qt::CaseInsensitive);
        return QLXFunctions::strToDouble(s) * 1000.0;
    }
    return QLXFunctions::strToDouble(s);
}

void QLXOctData::updateCurves(QLXDeviceStatus status, const ojson &values)
{
    if (!values.is_object())
        throw std::invalid_argument("band values are not an object");
    struct Point
    {
        double x, y;
    };
    std::vector<Point> pts;
    for (const auto &[k, bands] : values.items()) {
        if (!bands.is_object())
            throw std::invalid_argument("bands of " + k + " are not an object");
        const QString key = qlxjson::toQString(k);
        const bool blank = status == QLXDeviceStatus::idle && QLXSLMData::isRunningKey(key);
        pts.clear();
        for (const auto &[label, level] : bands.items()) {
            // Integral levels are taken as the numbers they are.
            if (!level.is_number())
                throw std::invalid_argument("level of " + k + " " + label + " is not a number");
            pts.push_back({convertToFreq(qlxjson::toQString(label)),
                           blank ? std::numeric_limits<double>::quiet_NaN() : level.get<double>()});
        }
        // Labels arrive in the payload's order, but x must ascend. The stable sort keeps that
        // order for equal frequencies, such as "1kHz" and "1000Hz".
        std::stable_sort(pts.begin(), pts.end(), [](const Point &a, const Point &b) { return a.x < b.x; });
        QList<double> xs, ys;
        xs.reserve(qsizetype(pts.size()));
        ys.reserve(qsizetype(pts.size()));
        for (const Point &p : pts) {
            xs.append(p.x);
            ys.append(p.y);
        }
        // The curve is touched only after all levels of the key were read, so a malformed level
        // leaves this key's old curve whole.
        QLXSeriesCurve *c = getSeries(key);
        if (!c) {
            curves.push_back(std::make_unique<QLXSeriesCurve>(key));
            c = curves.back().get();
        }
        c->setData(std::move(xs), std::move(ys));
    }
}
