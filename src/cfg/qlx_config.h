#pragma once
// The configuration service: owner of the user settings, the live view
// configurations, the managed meter list and the local files tree.

#include "cfg/devices/qlx_device_manage.h"
#include "cfg/local_files/qlx_local_manage.h"
#include "cfg/qlx_real_global_setup.h"
#include "cfg/qlx_store_guard.h"
#include "cfg/qlx_usr_config.h"

#include <QCoro/QCoroTask>
#include <QTimer>
#include <memory>
#include <vector>

class QLXConfig
{
public:
    QLXConfig();
    ~QLXConfig();

    std::unique_ptr<QLXUsrConfig> usrConfig;
    std::unique_ptr<QLXLocalManage> qlxLocalManage;
    std::unique_ptr<QLXDeviceManage> qlxDeviceManage;
    std::unique_ptr<QLXRealGlobalSetup> qlxRealGlobalSetup;

    QCoro::Task<QLXConfig *> initConfig();
    void onReady();
    // Writes what must not be lost when the program ends: the live view
    // configurations, and every save still owed (waiting, or failed before)
    // or due. A store that was never loaded is never written. Gives the
    // files holding a change of the user's that could not be written; a due
    // write that failed is only logged.
    std::vector<QLXSaveFailure> saveBeforeExit();
    // The periodic save of the stores without one of their own: a save that
    // failed, or one due, is tried again (every QLXUsrConfig::timing().autoSyncMs).
    void retryFailedSaves();
    // Every second: a store whose file is gone (its folder removed) is
    // written back whole at once; one that failed to be is left to the
    // periodic retry.
    void writeBackLostFiles();

    static QLXConfig *to();

private:
    std::unique_ptr<QTimer> m_retryTimer;
    std::unique_ptr<QTimer> m_lostCheck;
};
