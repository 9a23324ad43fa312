#pragma once
// A slow disk: every folder sync of one folder made off the window's thread
// is held until released, after the file took its name, as a sync that waits
// for the disk is. Gone, it releases the syncs and lets the writer end.

#include "platform/background_writer.h"
#include "platform/file_io.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <condition_variable>
#include <mutex>

class HeldSync
{
public:
    explicit HeldSync(const QString &folder) : m_folder(QFileInfo(folder).canonicalFilePath())
    {
        FileIo::setFolderSyncObserver([this](const QString &synced, bool) {
            if (QThread::currentThread() == qApp->thread() ||
                QFileInfo(synced).canonicalFilePath() != m_folder)
                return;
            std::unique_lock lock(m_mutex);
            ++m_held;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_released; });
            ++m_ended;
        });
    }
    ~HeldSync()
    {
        release();
        BackgroundWriter::instance().waitForAll();
        FileIo::setFolderSyncObserver(nullptr);
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    int held()
    {
        std::lock_guard lock(m_mutex);
        return m_held;
    }
    int ended()
    {
        std::lock_guard lock(m_mutex);
        return m_ended;
    }

private:
    const QString m_folder;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_held = 0;
    int m_ended = 0;
    bool m_released = false;
};
