#pragma once
// A random-access iterator over a container that is read by index through
// at(i) and gives its elements by value: the lists that compute their
// elements instead of storing them (curve points, curve values).

#include <QtGlobal>
#include <compare>
#include <iterator>

template <class Container, class Value> class QLXIndexIterator
{
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Value;
    using difference_type = qsizetype;
    using pointer = void;
    using reference = Value;

    QLXIndexIterator() = default;
    QLXIndexIterator(const Container *c, qsizetype i) : m_c(c), m_i(i) {}
    Value operator*() const { return m_c->at(m_i); }
    Value operator[](qsizetype k) const { return m_c->at(m_i + k); }
    QLXIndexIterator &operator++() { return ++m_i, *this; }
    QLXIndexIterator operator++(int) { return {m_c, m_i++}; }
    QLXIndexIterator &operator--() { return --m_i, *this; }
    QLXIndexIterator operator--(int) { return {m_c, m_i--}; }
    QLXIndexIterator &operator+=(qsizetype k) { return m_i += k, *this; }
    QLXIndexIterator &operator-=(qsizetype k) { return m_i -= k, *this; }
    friend QLXIndexIterator operator+(QLXIndexIterator a, qsizetype k) { return a += k; }
    friend QLXIndexIterator operator+(qsizetype k, QLXIndexIterator a) { return a += k; }
    friend QLXIndexIterator operator-(QLXIndexIterator a, qsizetype k) { return a -= k; }
    friend qsizetype operator-(const QLXIndexIterator &a, const QLXIndexIterator &b) { return a.m_i - b.m_i; }
    friend bool operator==(const QLXIndexIterator &a, const QLXIndexIterator &b) { return a.m_i == b.m_i; }
    friend auto operator<=>(const QLXIndexIterator &a, const QLXIndexIterator &b) { return a.m_i <=> b.m_i; }

private:
    const Container *m_c = nullptr;
    qsizetype m_i = 0;
};
