#include "data/qlx_spectrum_table.h"

#include "data/qlx_record_reader.h"

#include <algorithm>
#include <bit>
#include <limits>

int QLXSpectrumTable::addName(const QString &name)
{
    m_names.append(name);
    return int(m_names.size()) - 1;
}

void QLXSpectrumTable::setName(int name, const QString &text)
{
    m_names[name] = text;
}

bool QLXSpectrumTable::hasName(const QString &name) const
{
    for (qsizetype n = 0; n < m_names.size(); ++n) {
        if (m_names[n] != name)
            continue;
        // Rows repeat their quantities in one order, so an entry of it comes early.
        for (const Entry &e : m_entries)
            if (e.name == int(n))
                return true;
    }
    return false;
}

int QLXSpectrumTable::addX(QList<double> x)
{
    // Spectra with the same bands share one list.
    for (size_t i = 0; i < m_x.size(); ++i)
        if (m_x[i] == x)
            return int(i);
    m_x.push_back(std::move(x));
    return int(m_x.size()) - 1;
}

int QLXSpectrumTable::positions(qsizetype n)
{
    auto it = m_positions.find(n);
    if (it == m_positions.end()) {
        QList<double> x(n);
        for (qsizetype i = 0; i < n; ++i)
            x[i] = double(i);
        m_x.push_back(std::move(x));
        it = m_positions.emplace(n, int(m_x.size()) - 1).first;
    }
    return it->second;
}

void QLXSpectrumTable::reserve(size_t entries)
{
    m_entries.reserve(entries);
}

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// m / 10 as the record readers compute it, so a level stored as tenths
// reads back as the very double that was parsed.
double fromTenths(qint16 t)
{
    const int m = t < 0 ? -int(t) : int(t);
    const double v = m < 4096 ? qlxrecord::kTenths.v[m] : double(m) / 10.0;
    return t < 0 ? -v : v;
}

// The tenths that give back exactly `v`; false for any other value (NaN,
// -0.0, more decimals, beyond 409.5).
bool toTenths(double v, qint16 *t)
{
    const double scaled = v * 10;
    if (!(scaled > -4095.5 && scaled < 4095.5))
        return false;
    // Rounded half away from zero by a cast (no library call); the check below
    // turns away anything that does not come back exactly.
    const int k = int(scaled + (scaled < 0 ? -0.5 : 0.5));
    const int m = k < 0 ? -k : k;
    const double back = k < 0 ? -qlxrecord::kTenths.v[m] : qlxrecord::kTenths.v[m];
    if (std::bit_cast<quint64>(back) != std::bit_cast<quint64>(v))
        return false;
    *t = qint16(k);
    return true;
}
} // namespace

void QLXSpectrumTable::append(int name, int x, qint64 msecs, const double *levels)
{
    const size_t n = size_t(m_x[size_t(x)].size());
    m_scratch.resize(n);
    bool tenths = true;
    for (size_t i = 0; i < n && tenths; ++i)
        tenths = toTenths(levels[i], &m_scratch[i]);
    const void *at;
    if (tenths) {
        qint16 *p = m_tenths.take(n);
        std::copy(m_scratch.begin(), m_scratch.end(), p);
        at = p;
    } else {
        double *p = m_doubles.take(n);
        std::copy(levels, levels + n, p);
        at = p;
    }
    if (!m_entries.empty() && msecs < m_entries.back().msecs)
        m_sorted = false;
    m_entries.push_back({msecs, at, name, x, tenths ? 0u : 1u});
}

QLXHistCurveData QLXSpectrumTable::at(size_t i) const
{
    const Entry &e = m_entries[i];
    const QList<double> &x = m_x[size_t(e.x)];
    QList<double> y(x.size(), kNaN);
    if (e.wide) {
        const auto *p = static_cast<const double *>(e.levels);
        std::copy(p, p + x.size(), y.begin());
    } else {
        const auto *p = static_cast<const qint16 *>(e.levels);
        for (qsizetype k = 0; k < x.size(); ++k)
            y[k] = fromTenths(p[k]);
    }
    QLXHistCurveData d;
    d.name = m_names[e.name];
    d.time = QDateTime::fromMSecsSinceEpoch(e.msecs);
    d.curve.name = d.name;
    d.curve.setData(x, std::move(y));
    return d;
}

const QLXHistCurveData *QLXSpectrumTable::find(const QString &name, const QDateTime &time) const
{
    if (!time.isValid() || time.timeSpec() != Qt::LocalTime || m_entries.empty())
        return nullptr;
    const qint64 ms = time.toMSecsSinceEpoch();
    size_t i = 0;
    if (m_sorted)
        i = size_t(std::lower_bound(m_entries.begin(), m_entries.end(), ms,
                                    [](const Entry &e, qint64 v) { return e.msecs < v; }) -
                   m_entries.begin());
    for (; i < m_entries.size(); ++i) {
        const Entry &e = m_entries[i];
        if (e.msecs != ms) {
            if (m_sorted)
                break; // past the entries of that time
            continue;
        }
        if (m_names[e.name] != name)
            continue;
        auto &made = m_made[i];
        if (!made)
            made = std::make_unique<QLXHistCurveData>(at(i));
        return made.get();
    }
    return nullptr;
}

void QLXSpectrumTable::clear()
{
    *this = QLXSpectrumTable();
}
