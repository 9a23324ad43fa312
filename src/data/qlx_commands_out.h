#pragma once
// The state-changing requests out to one meter (a start, an app switch, a
// test mode, a delete), by kind and target: a control that sends one shows
// that it is busy, and the meter's state-changing controls take no tap while
// any is out, so a slow meter never gets the same command twice nor two
// commands that race. A hold ends with its request, whatever the outcome: its
// time-out frees it too. After the last one ends the meter stays locked for
// the hold's settle time, so the second tap of a double-click (landing on the
// button the reply put under the pointer) is not a command of its own.

#include "platform/observable.h"

#include <QString>
#include <QTimer>
#include <algorithm>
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
        QTimer settle;
        int settleMs = 0;
        State()
        {
            // Runs where the notifier does: the UI thread.
            settle.moveToThread(notifier.thread());
            settle.setSingleShot(true);
            QObject::connect(&settle, &QTimer::timeout, &notifier, &ObservableNotifier::notify);
        }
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
        // Ends it as one that sent nothing: no settle time after it.
        void cancel()
        {
            if (m_token)
                m_token->settles = false;
            m_token.reset();
        }

    private:
        friend class QLXCommandsOut;
        struct Token
        {
            std::weak_ptr<State> state;
            std::pair<QLXCommand, QString> key;
            bool settles = true;
            ~Token()
            {
                const auto s = state.lock();
                if (!s)
                    return;
                if (const auto it = s->out.find(key); it != s->out.end() && --it->second <= 0)
                    s->out.erase(it);
                if (s->out.empty() && s->settleMs > 0 && settles)
                    s->settle.start(s->settleMs);
                s->notifier.notify();
            }
        };
        std::shared_ptr<Token> m_token;
    };

    QLXCommandsOut() : m_state(std::make_shared<State>()) {}
    QLXCommandsOut(const QLXCommandsOut &) = delete;
    QLXCommandsOut &operator=(const QLXCommandsOut &) = delete;

    // `target` tells requests of one kind apart (the record a delete is for);
    // `settleMs` keeps the meter locked that long after the last hold ends.
    [[nodiscard]] Hold hold(QLXCommand kind, const QString &target = {}, int settleMs = 0)
    {
        if (m_state->out.empty())
            m_state->settleMs = 0;
        m_state->settleMs = std::max(m_state->settleMs, settleMs);
        m_state->settle.stop();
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
    // Some request is out to the meter now.
    bool anyOut() const { return !m_state->out.empty(); }
    // A request out, or one that ended less than its settle time ago: the
    // meter's state-changing controls take no tap.
    bool locked() const { return !m_state->out.empty() || m_state->settle.isActive(); }
    // What is under the pointer changed (a reply's new buttons): the settle
    // time counts again from now.
    void touch()
    {
        if (m_state->out.empty() && m_state->settle.isActive())
            m_state->settle.start(m_state->settleMs);
    }
    // Announces every request that goes out or ends.
    ObservableNotifier *notifier() const { return &m_state->notifier; }

private:
    std::shared_ptr<State> m_state;
};
