/*
 * Replaces the live distributions with those of a payload, one curve per key, made when the key
 * first arrives. Each list is read completely into local lists before its curve is touched, so a
 * bad list leaves that curve as it was, while curves set earlier in the pass keep their new data.
 */
#include "data/statistics/qlx_statistics_data.h"

#include "utils/qlx_logger.h"

#include <stdexcept>

QLXSeriesCurve *QLXStatisticsData::getSeries(const QString &key) const
{
    for (const auto &c : curves)
        if (c->name == key)
            return c.get();
    return nullptr;
}

void QLXStatisticsData::updateCurves(const ojson &values)
{
    try {
        if (!values.is_object())
            throw std::invalid_argument("statistics values are not an object");
        for (const auto &[k, v] : values.items()) {
            const QString key = qlxjson::toQString(k);
            // Skipped before the type check, so a plain number under another key is no error.
            if (!key.contains(QLatin1String("SL")) && !key.contains(QLatin1String("LN")))
                continue;
            if (!v.is_array())
                throw std::invalid_argument("distribution " + k + " is not a list");
            QList<double> xs, ys;
            xs.reserve(qsizetype(v.size()));
            ys.reserve(qsizetype(v.size()));
            for (const auto &e : v) {
                if (!e.is_number())
                    throw std::invalid_argument("distribution " + k + " holds a non-number: " + e.dump());
                // The size before appending is the index: [40.1, 38.5] gives x values 0 and 1.
                xs.append(double(xs.size()));
                ys.append(e.get<double>());
            }
            QLXSeriesCurve *c = getSeries(key);
            if (!c) {
                curves.push_back(std::make_unique<QLXSeriesCurve>(key));
                c = curves.back().get();
            }
            c->setData(std::move(xs), std::move(ys));
        }
    } catch (const std::exception &e) {
        qlxlog::info(QStringLiteral("statistics update: %1").arg(QString::fromUtf8(e.what())));
    }
}
