#pragma once
// The times of a record's level-time curve as epoch milliseconds. All curves
// of one record share one axis; appending to a shared axis copies it first,
// so a curve changed later never changes its siblings.

#include <QDateTime>
#include <QtGlobal>
#include <memory>
#include <vector>

class QLXTimeAxis
{
public:
    using Storage = std::vector<qint64>;

    QLXTimeAxis() = default;
    explicit QLXTimeAxis(std::shared_ptr<Storage> msecs) : m_ms(std::move(msecs)) {}

    qsizetype size() const { return m_ms ? qsizetype(m_ms->size()) : 0; }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return size() == 0; }

    qint64 msecsAt(qsizetype i) const { return (*m_ms)[size_t(i)]; }
    // Local time, like every time of a record.
    QDateTime at(qsizetype i) const { return QDateTime::fromMSecsSinceEpoch(msecsAt(i)); }
    QDateTime operator[](qsizetype i) const { return at(i); }
    QDateTime first() const { return at(0); }
    QDateTime last() const { return at(size() - 1); }
    const qint64 *msecs() const { return m_ms ? m_ms->data() : nullptr; }

    // Index of the first time equal to `msecs`, or -1.
    qsizetype indexOf(qint64 msecs) const
    {
        const qsizetype n = size();
        const qint64 *p = this->msecs();
        for (qsizetype i = 0; i < n; ++i)
            if (p[i] == msecs)
                return i;
        return -1;
    }

    void append(const QDateTime &time) { appendMSecs(time.toMSecsSinceEpoch()); }
    void appendMSecs(qint64 msecs) { detach().push_back(msecs); }
    void reserve(qsizetype n) { detach().reserve(size_t(n)); }

    // The storage itself, to hand one axis to every curve of a record.
    std::shared_ptr<const Storage> storage() const { return m_ms; }
    bool sharesStorageWith(const QLXTimeAxis &other) const { return m_ms && m_ms == other.m_ms; }

    friend bool operator==(const QLXTimeAxis &a, const QLXTimeAxis &b)
    {
        if (a.m_ms == b.m_ms)
            return true;
        return a.size() == b.size() && (a.isEmpty() || *a.m_ms == *b.m_ms);
    }

private:
    Storage &detach()
    {
        if (!m_ms)
            m_ms = std::make_shared<Storage>();
        else if (m_ms.use_count() > 1)
            m_ms = std::make_shared<Storage>(*m_ms);
        return *m_ms;
    }

    std::shared_ptr<Storage> m_ms;
};
