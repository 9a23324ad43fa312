#pragma once
// Per-test environment: temporary data and documents folders, a clean
// registry, fast timers, and the services the code under test looks up.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class QLXConfig;
class QLXHistoryData;

class TestEnv
{
public:
    TestEnv();
    ~TestEnv();

    QString dataDir() const { return m_data.path(); }
    QString docsDir() const { return m_docs.path(); }
    QString dataFile(const QString &name) const;

    // Registers a logger and a QLXConfig (settings, meter list and live view
    // configurations read from dataDir()), without drawing a frame.
    QLXConfig *startConfig();
    // Registers the translation tables with the registry and the report
    // service, locale zh_CN, fallback en_US.
    void startTranslations();

private:
    QTemporaryDir m_data;
    QTemporaryDir m_docs;
};

// Moves one end of a record's time window to a record time text (a time the
// autumn change repeats read as its first pass); the other end stays.
void setWindowStart(QLXHistoryData &record, const QString &text);
void setWindowStop(QLXHistoryData &record, const QString &text);

// Writes a file (folders created); returns false on failure.
bool writeTestFile(const QString &path, const QByteArray &bytes);
QByteArray readTestFile(const QString &path);

// Runs a test in one local time zone (TZ) and puts the old one back.
class ZoneScope
{
public:
    explicit ZoneScope(const char *zone);
    ~ZoneScope();
    ZoneScope(const ZoneScope &) = delete;
    ZoneScope &operator=(const ZoneScope &) = delete;

private:
    QByteArray m_old;
    bool m_had;
};
