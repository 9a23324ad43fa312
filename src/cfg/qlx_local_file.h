#pragma once
// Handle of a named file in the application data folder; one per name.

#include "platform/file_io.h"

#include <QCoro/QCoroTask>
#include <QString>

class QLXLocalFile
{
public:
    static QLXLocalFile &get(const QString &fileName);

    QString fileName() const { return m_fileName; }
    QString path() const; // joined with the folder, created when missing

    // The whole text as UTF-8; "" when missing or unreadable (logged).
    QCoro::Task<QString> readAsString();
    // Replaces the file atomically, synced to disk; false with `error` on failure.
    QCoro::Task<bool> write(QString text, FileIo::SaveError *error = nullptr);

private:
    explicit QLXLocalFile(QString fileName) : m_fileName(std::move(fileName)) {}
    QString m_fileName;
};
