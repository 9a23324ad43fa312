// Awaiting a signal: the wait takes one emission, and whatever comes or is
// still posted after the wait ended, or after its coroutine was destroyed,
// reaches nothing (under the sanitizer a stray delivery is a failure).
#include "platform/signal_wait.h"

#include <QCoro/QCoroTask>
#include <QMetaMethod>
#include <QTest>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {
class Emitter : public QObject
{
    Q_OBJECT
public:
    bool heard() const
    {
        return isSignalConnected(QMetaMethod::fromSignal(&Emitter::fired)) ||
               isSignalConnected(QMetaMethod::fromSignal(&Emitter::pinged));
    }
Q_SIGNALS:
    void fired(int value);
    void pinged();
};

// A coroutine whose frame goes with its handle, as a task cancelled while
// suspended does.
struct Owned
{
    struct promise_type
    {
        Owned get_return_object() { return Owned{std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    explicit Owned(std::coroutine_handle<promise_type> h) : handle(h) {}
    Owned(Owned &&other) noexcept : handle(std::exchange(other.handle, {})) {}
    ~Owned()
    {
        if (handle)
            handle.destroy();
    }
    std::coroutine_handle<promise_type> handle;
};

QCoro::Task<void> collect(Emitter *e, int waits, std::shared_ptr<std::vector<std::optional<int>>> got)
{
    for (int i = 0; i < waits; ++i)
        got->push_back(co_await awaitSignal(e, &Emitter::fired));
}
} // namespace

class TstSignalWait : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void takesOneEmissionAndDropsThosePostedAfterIt();
    void coroutineDestroyedWhileWaitingHearsNothing_data();
    void coroutineDestroyedWhileWaitingHearsNothing();
    void senderGoneEndsTheWaitAfterItsDestructor();
};

void TstSignalWait::takesOneEmissionAndDropsThosePostedAfterIt()
{
    Emitter e;
    auto got = std::make_shared<std::vector<std::optional<int>>>();
    collect(&e, 2, got);
    // Both are posted before the wait resumes; only the first is its answer,
    // and the second wait, begun after both, hears neither.
    Q_EMIT e.fired(1);
    Q_EMIT e.fired(2);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(*got, (std::vector<std::optional<int>>{1}));
    Q_EMIT e.fired(3);
    Q_EMIT e.fired(4);
    QTRY_COMPARE(got->size(), size_t(2));
    QCOMPARE(*got, (std::vector<std::optional<int>>{1, 3}));
    QCoreApplication::processEvents();
    QCOMPARE(got->size(), size_t(2));
    QVERIFY(!e.heard());
}

void TstSignalWait::coroutineDestroyedWhileWaitingHearsNothing_data()
{
    QTest::addColumn<bool>("withValue");
    QTest::addColumn<bool>("emittedBefore"); // an emission is posted when the coroutine goes
    QTest::newRow("value, posted") << true << true;
    QTest::newRow("value, after") << true << false;
    QTest::newRow("no value, posted") << false << true;
    QTest::newRow("no value, after") << false << false;
}

void TstSignalWait::coroutineDestroyedWhileWaitingHearsNothing()
{
    QFETCH(bool, withValue);
    QFETCH(bool, emittedBefore);
    Emitter e;
    int resumed = 0;
    auto wait = std::make_unique<Owned>([](Emitter *e, bool withValue, int *resumed) -> Owned {
        if (withValue)
            co_await awaitSignal(e, &Emitter::fired);
        else
            co_await awaitSignal(e, &Emitter::pinged);
        ++*resumed;
    }(&e, withValue, &resumed));
    QVERIFY(e.heard());
    auto emit = [&] {
        if (withValue)
            Q_EMIT e.fired(1);
        else
            Q_EMIT e.pinged();
    };
    if (emittedBefore)
        emit();
    wait.reset();
    QVERIFY(!e.heard());
    emit();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(resumed, 0);
}

void TstSignalWait::senderGoneEndsTheWaitAfterItsDestructor()
{
    auto *e = new Emitter;
    struct Seen
    {
        bool ended = false;
        std::optional<int> value = 5;
        bool pinged = true;
    };
    auto seen = std::make_shared<Seen>();
    [](Emitter *e, std::shared_ptr<Seen> seen) -> QCoro::Task<void> {
        seen->value = co_await awaitSignal(e, &Emitter::fired);
        seen->ended = true;
    }(e, seen);
    delete e;
    QVERIFY(!seen->ended); // not inside the destructor
    QTRY_VERIFY(seen->ended);
    QCOMPARE(seen->value, std::nullopt);
    // Nothing to wait on: it ends at once.
    [](std::shared_ptr<Seen> seen) -> QCoro::Task<void> {
        seen->pinged = co_await awaitSignal(static_cast<Emitter *>(nullptr), &Emitter::pinged);
    }(seen);
    QCOMPARE(seen->pinged, false);
}

QTEST_GUILESS_MAIN(TstSignalWait)
#include "tst_signal_wait.moc"
