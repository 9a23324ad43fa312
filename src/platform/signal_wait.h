#pragma once
// Awaits the next emission of a signal: `co_await awaitSignal(obj, &Obj::done)`.
// The connection's context is a receiver owned by the wait and gone with it,
// so an emission that comes, or was already posted, after the wait ended or
// after its coroutine was destroyed reaches nothing. The coroutine resumes
// from the event loop, never inside the emitting code. A signal of one value
// gives it as an optional; one without gives true; both give "nothing" when
// the sender is destroyed before it emits.

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace signal_wait_detail {

template <typename Signal> struct SignalArgs;
template <typename C, typename... Args> struct SignalArgs<void (C::*)(Args...)>
{
    using type = std::tuple<std::remove_cvref_t<Args>...>;
};
template <typename C, typename... Args> struct SignalArgs<void (C::*)(Args...) const>
{
    using type = std::tuple<std::remove_cvref_t<Args>...>;
};

template <typename Tuple> struct WaitResult;
template <> struct WaitResult<std::tuple<>>
{
    using type = bool;
    using Stored = bool;
};
template <typename T> struct WaitResult<std::tuple<T>>
{
    using type = std::optional<T>;
    using Stored = std::optional<T>;
};

// The connections' context; it holds the result, so a delivery only ever
// touches an object that is alive.
template <typename Stored> class Receiver : public QObject
{
public:
    Stored result{};
    std::coroutine_handle<> waiting;
    bool delivering = false;

    void wake()
    {
        const std::coroutine_handle<> h = std::exchange(waiting, {});
        if (!h)
            return; // a later emission, or the sender's end after one
        delivering = true;
        h.resume(); // may end the wait: it then deletes this later
        delivering = false;
    }
};

} // namespace signal_wait_detail

template <typename Sender, typename Signal> class SignalWait
{
    using Args = typename signal_wait_detail::SignalArgs<Signal>::type;
    static_assert(std::tuple_size_v<Args> <= 1, "a signal of one value at most");
    using Traits = signal_wait_detail::WaitResult<Args>;
    using Receiver = signal_wait_detail::Receiver<typename Traits::Stored>;

public:
    using Result = typename Traits::type;

    SignalWait(Sender *sender, Signal signal) : m_sender(sender), m_signal(signal) {}
    // The receiver goes along; its connections hold it, not the wait.
    SignalWait(SignalWait &&other) noexcept
        : m_sender(other.m_sender), m_signal(other.m_signal),
          m_receiver(std::exchange(other.m_receiver, nullptr))
    {
    }
    SignalWait &operator=(SignalWait &&) = delete;
    ~SignalWait() { release(); }

    bool await_ready() const noexcept { return !m_sender; }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_receiver = new Receiver;
        m_receiver->waiting = waiting;
        Receiver *r = m_receiver;
        if constexpr (std::tuple_size_v<Args> == 0) {
            QObject::connect(
                m_sender, m_signal, r,
                [r] {
                    if (r->waiting)
                        r->result = true;
                    r->wake();
                },
                Qt::QueuedConnection);
        } else {
            using T = std::tuple_element_t<0, Args>;
            QObject::connect(
                m_sender, m_signal, r,
                [r](const T &value) {
                    if (r->waiting)
                        r->result = value;
                    r->wake();
                },
                Qt::QueuedConnection);
        }
        // Queued too: the coroutine must not go on inside the sender's destructor.
        QObject::connect(
            m_sender, &QObject::destroyed, r, [r] { r->wake(); }, Qt::QueuedConnection);
    }

    Result await_resume()
    {
        Result result = m_receiver ? std::move(m_receiver->result) : Result{};
        release();
        return result;
    }

private:
    void release()
    {
        Receiver *r = std::exchange(m_receiver, nullptr);
        if (!r)
            return;
        r->waiting = {};
        if (m_sender)
            QObject::disconnect(m_sender, nullptr, r, nullptr);
        QCoreApplication::removePostedEvents(r, QEvent::MetaCall);
        // Inside its own delivery it cannot be deleted yet; nothing reaches it
        // any more, and it goes when the event loop takes it back.
        if (r->delivering)
            r->deleteLater();
        else
            delete r;
    }

    QPointer<Sender> m_sender;
    Signal m_signal;
    Receiver *m_receiver = nullptr;
};

template <typename Sender, typename Signal>
SignalWait<Sender, Signal> awaitSignal(Sender *sender, Signal signal)
{
    return SignalWait<Sender, Signal>(sender, signal);
}
