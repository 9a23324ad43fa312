#pragma once
// The configuration service: owner of the user settings, the live view
// configurations, the managed meter list and the local files tree.

#include "cfg/devices/qlx_device_manage.h"
#include "cfg/local_files/qlx_local_manage.h"
#include "cfg/qlx_real_global_setup.h"
#include "cfg/qlx_usr_config.h"

#include <QCoro/QCoroTask>
#include <memory>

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
    // configurations, a settings save still waiting and a local files tree
    // save waiting for the records of the load.
    void saveBeforeExit();

    static QLXConfig *to();
};
