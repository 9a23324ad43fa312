#include "data/qlx_spectrum_table.h"

#include <algorithm>

int QLXSpectrumTable::addName(const QString &name)
{
    m_names.append(name);
    return int(m_names.size()) - 1;
}

void QLXSpectrumTable::setName(int name, const QString &text)
{
    m_names[name] = text;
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

double *QLXSpectrumTable::append(int name, int x, qint64 msecs)
{
    const size_t n = size_t(m_x[size_t(x)].size());
    if (m_blocks.empty() || m_blockSize - m_blockUsed < n) {
        m_blockSize = std::max(kBlock, n);
        m_blocks.push_back(std::make_unique_for_overwrite<double[]>(m_blockSize));
        m_blockUsed = 0;
    }
    double *levels = m_blocks.back().get() + m_blockUsed;
    m_blockUsed += n;
    if (!m_entries.empty() && msecs < m_entries.back().msecs)
        m_sorted = false;
    m_entries.push_back({msecs, levels, name, x});
    return levels;
}

QLXHistCurveData QLXSpectrumTable::at(size_t i) const
{
    const Entry &e = m_entries[i];
    const QList<double> &x = m_x[size_t(e.x)];
    QLXHistCurveData d;
    d.name = m_names[e.name];
    d.time = QDateTime::fromMSecsSinceEpoch(e.msecs);
    d.curve.name = d.name;
    d.curve.setData(x, QList<double>(e.levels, e.levels + x.size()));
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
