#pragma once
// Everything a record load gives, as bytes: two loads that gave the same
// record, value bits and pause runs included, give the same bytes.

#include <QByteArray>

class QLXHistoryData;

// The outcome (true or the load error) and, when loaded, the whole record.
QByteArray recordFingerprint(const QLXHistoryData &record, bool loaded);
