#pragma once
// Generation numbers of the queries sent to one meter, one per kind and
// target (an app, or none), compared when a reply arrives, so an answer that
// comes late never overwrites what a newer one brought.

#include <QtGlobal>
#include <algorithm>
#include <map>
#include <utility>

enum class QLXQueryKind { sysInfo, status, sdPage, appSdList, testMode };

class QLXQueryTickets
{
public:
    quint64 take(QLXQueryKind kind, int target = 0) { return ++m_counts[{kind, target}].sent; }

    // For what a screen shows as asked (a page, a list): only the reply to
    // the newest query sent counts.
    bool isNewest(QLXQueryKind kind, int target, quint64 ticket) const
    {
        const auto it = m_counts.find({kind, target});
        return it != m_counts.end() && it->second.sent == ticket;
    }
    // For the meter's own values (status, test modes): any reply counts
    // unless a newer query's reply was applied already.
    bool isOutdated(QLXQueryKind kind, int target, quint64 ticket) const
    {
        const auto it = m_counts.find({kind, target});
        return it != m_counts.end() && ticket < it->second.applied;
    }
    void markApplied(QLXQueryKind kind, int target, quint64 ticket)
    {
        Counts &c = m_counts[{kind, target}];
        c.applied = std::max(c.applied, ticket);
    }

private:
    struct Counts
    {
        quint64 sent = 0;
        quint64 applied = 0;
    };
    std::map<std::pair<QLXQueryKind, int>, Counts> m_counts;
};
