// The program with an exit save as slow as a disk that takes seconds to sync
// its folder: a holder slow to end, for the starts that come meanwhile. The
// pause, in ms, is the one argument.
#include "main/qlx_start_up.h"
#include "platform/file_io.h"

#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    const int pauseMs = argc > 1 ? std::atoi(argv[1]) : 6000;
    FileIo::setFolderSyncObserver([pauseMs](const QString &, bool) {
        static std::atomic<bool> paused{false};
        if (isStopping() && !paused.exchange(true)) {
            std::fprintf(stderr, "exit save paused for %d ms\n", pauseMs);
            QThread::msleep(static_cast<unsigned long>(pauseMs));
        }
    });
    return runApplication(argc, argv);
}
