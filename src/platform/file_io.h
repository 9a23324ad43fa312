#pragma once
// The one place that writes files: through QSaveFile, so an old file survives
// any failure, into a folder created when missing.

#include <QByteArray>
#include <QString>
#include <optional>

namespace FileIo {
// Writes atomically; on failure returns false and fills `error`.
bool saveToFile(const QString &path, const QByteArray &data, QString *error = nullptr);
// Whole file, or nothing when it is missing or unreadable.
std::optional<QByteArray> readFile(const QString &path, QString *error = nullptr);
} // namespace FileIo

// Turns a name from a meter or a user into one path component: ordinary names
// stay as they are; separators, "..", control and reserved characters and
// reserved device names are escaped, so the result can never leave its folder.
QString safePathComponent(const QString &name);
// True when `path` (made absolute and clean) lies inside `folder`.
bool isPathInside(const QString &folder, const QString &path);
