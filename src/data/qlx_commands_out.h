#pragma once
// The state-changing requests out to one meter (a start, an app switch, a
// test mode, a delete), by kind and target: a control that sends one shows
// that it is busy and takes no tap while one of its kind is out, so a slow
// meter never gets the same command twice. A hold ends with its request,
// whatever the outcome: its time-out frees it too.

#include "platform/observable.h"

#include <QString>
#include <map>
#include <memory>
#include <utility>

enum class QLXCommand { runControl, appSwitch, testMode, deleteRecord, deleteCalibration };

class QLXCommandsOut
{
    struct State
    {
        std::map<std::pair<QLXCommand, QString>, int> out;
        ObservableNotifier notifier;
    };

public:
    // One request out; copies share it, and the last one to go ends it. It
    // may outlive the meter.
    class Hold
    {
    public:
        Hold() = default;
        bool isEmpty() const { return !m_token; }
        // Ends it before the last copy goes.
        void release() { m_token.reset(); }

    private:
        friend class QLXCommandsOut;
        struct Token
        {
            std::weak_ptr<State> state;
            std::pair<QLXCommand, QString> key;
            ~Token()
            {
                const auto s = state.lock();
                if (!s)
                    return;
                if (const auto it = s->out.find(key); it != s->out.end() && --it->second <= 0)
                    s->out.erase(it);
                s->notifier.notify();
            }
        };
        std::shared_ptr<Token> m_token;
    };

    QLXCommandsOut() : m_state(std::make_shared<State>()) {}
    QLXCommandsOut(const QLXCommandsOut &) = delete;
    QLXCommandsOut &operator=(const QLXCommandsOut &) = delete;

    // `target` tells requests of one kind apart (the record a delete is for).
    [[nodiscard]] Hold hold(QLXCommand kind, const QString &target = {})
    {
        Hold h;
        h.m_token = std::make_shared<Hold::Token>();
        h.m_token->state = m_state;
        h.m_token->key = {kind, target};
        ++m_state->out[h.m_token->key];
        m_state->notifier.notify();
        return h;
    }
    bool busy(QLXCommand kind, const QString &target = {}) const
    {
        return m_state->out.count({kind, target}) > 0;
    }
    // Announces every request that goes out or ends.
    ObservableNotifier *notifier() const { return &m_state->notifier; }

private:
    std::shared_ptr<State> m_state;
};
