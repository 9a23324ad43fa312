#pragma once
// Observable values and lists: screen parts and savers watch these instead of
// being told about every change by hand.

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class ObservableNotifier : public QObject
{
    Q_OBJECT
public:
    // Observables belong to the UI thread, also those of a record built on a
    // loader thread: watchers and timers that use the notifier as their
    // context must run there.
    explicit ObservableNotifier(QObject *parent = nullptr) : QObject(parent)
    {
        auto *app = QCoreApplication::instance();
        if (!parent && app && thread() != app->thread())
            moveToThread(app->thread());
    }
    void notify() { Q_EMIT changed(); }
Q_SIGNALS:
    void changed();
};

namespace obs_detail {
template <class T> bool sameValue(const T &a, const T &b)
{
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(a) && std::isnan(b))
            return true;
    }
    return a == b;
}
} // namespace obs_detail

template <class T> class Observable
{
public:
    Observable() : m_value{}, m_notifier(std::make_unique<ObservableNotifier>()) {}
    explicit Observable(T v) : m_value(std::move(v)), m_notifier(std::make_unique<ObservableNotifier>()) {}
    Observable(const Observable &) = delete;
    Observable &operator=(const Observable &) = delete;

    const T &value() const { return m_value; }
    const T &operator()() const { return m_value; }

    // Emits only when the value really changes.
    void set(T v)
    {
        if (obs_detail::sameValue(m_value, v))
            return;
        m_value = std::move(v);
        m_notifier->notify();
    }
    Observable &operator=(T v)
    {
        set(std::move(v));
        return *this;
    }
    // Announces a change made in place (or a wish to rebuild readers).
    void refresh() { m_notifier->notify(); }

    ObservableNotifier *notifier() const { return m_notifier.get(); }

private:
    T m_value;
    std::unique_ptr<ObservableNotifier> m_notifier;
};

template <class T> class ObservableList
{
public:
    ObservableList() : m_notifier(std::make_unique<ObservableNotifier>()) {}
    ObservableList(const ObservableList &) = delete;
    ObservableList &operator=(const ObservableList &) = delete;

    const std::vector<T> &items() const { return m_items; }
    const std::vector<T> &operator()() const { return m_items; }
    int size() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    const T &at(int i) const { return m_items.at(size_t(i)); }
    T &operator[](int i) { return m_items[size_t(i)]; }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    void append(T v)
    {
        m_items.push_back(std::move(v));
        m_notifier->notify();
    }
    void insert(int i, T v)
    {
        m_items.insert(m_items.begin() + i, std::move(v));
        m_notifier->notify();
    }
    void removeAt(int i)
    {
        if (i < 0 || i >= size())
            return;
        m_items.erase(m_items.begin() + i);
        m_notifier->notify();
    }
    template <class Pred> int removeIf(Pred pred)
    {
        const auto before = m_items.size();
        std::erase_if(m_items, pred);
        const int removed = int(before - m_items.size());
        if (removed)
            m_notifier->notify();
        return removed;
    }
    void clear()
    {
        if (m_items.empty())
            return;
        m_items.clear();
        m_notifier->notify();
    }
    void assign(std::vector<T> v)
    {
        m_items = std::move(v);
        m_notifier->notify();
    }
    void refresh() { m_notifier->notify(); }

    ObservableNotifier *notifier() const { return m_notifier.get(); }

private:
    std::vector<T> m_items;
    std::unique_ptr<ObservableNotifier> m_notifier;
};

// Watchers. `context` ends the watch when it is destroyed (nullptr: the
// notifier's own lifetime).
template <class O> QMetaObject::Connection ever(const O &obs, QObject *context, std::function<void()> fn)
{
    return QObject::connect(obs.notifier(), &ObservableNotifier::changed, context ? context : obs.notifier(),
                            std::move(fn));
}

inline void everAll(std::initializer_list<ObservableNotifier *> notifiers, QObject *context,
                    const std::function<void()> &fn)
{
    for (auto *n : notifiers)
        QObject::connect(n, &ObservableNotifier::changed, context ? context : n, fn);
}

// Runs fn once the observable has been quiet for `ms` milliseconds. The timer
// is owned by the context (or the notifier). Returns the timer so tests can
// shorten it.
template <class O> QTimer *debounce(const O &obs, int ms, QObject *context, std::function<void()> fn)
{
    QObject *owner = context ? context : obs.notifier();
    auto *timer = new QTimer(owner);
    timer->setSingleShot(true);
    timer->setInterval(ms);
    QObject::connect(timer, &QTimer::timeout, owner, std::move(fn));
    QObject::connect(obs.notifier(), &ObservableNotifier::changed, timer, [timer] { timer->start(); });
    return timer;
}
