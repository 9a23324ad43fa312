#pragma once
// A text for the user kept as its translation key and the values put into it
// (a line number, a cell of a file): it reads in the UI language of the
// moment wherever it is shown, and in English in the log. A text that is no
// key (the system's own words) is kept as its key and shown as it is.

#include <QString>
#include <QStringList>

struct QLXMessage
{
    QString key; // with %1, %2, ... where the values go
    QStringList args;

    QLXMessage() = default;
    QLXMessage(QString k, QStringList a = {}) : key(std::move(k)), args(std::move(a)) {}
    QLXMessage(const char *) = delete; // a key is written as QStringLiteral

    bool isEmpty() const { return key.isEmpty(); }
    void clear() { *this = QLXMessage(); }
    // In the language of the user settings; what a file or a meter put in
    // (and a text that is no key) with its hidden characters as [U+XXXX].
    QString shown() const;
    // In English, hidden characters likewise: for the log.
    QString english() const;

    friend bool operator==(const QLXMessage &, const QLXMessage &) = default;
};
