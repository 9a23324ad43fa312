#pragma once
// Base of every live data object and every history record: the record's name,
// the meter's SN, and what the meter tells about the app (test mode, test
// parameters, stored records, records already opened).

#include "data/qlx_device_enums.h"
#include "data/qlx_sd_data.h"
#include "data/qlx_test_mode_cfg.h"
#include "platform/observable.h"
#include "utils/qlx_app_type.h"
#include "utils/qlx_message.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QLXBaseData
{
public:
    QLXBaseData(QString name, QString sn) : name(std::move(name)), sn(std::move(sn)) {}
    virtual ~QLXBaseData() = 0;
    QLXBaseData(const QLXBaseData &) = delete;
    QLXBaseData &operator=(const QLXBaseData &) = delete;

    QString name; // a history record's name; "" for a live data object
    QString sn;
    Observable<QLXTestMode> testMode{QLXTestMode::manual};
    TestModeCfg testModeCfg;
    ObservableList<std::shared_ptr<QLXBaseData>> historyCache; // records opened from this meter
    ObservableList<std::shared_ptr<QLXSdData>> appSdData;      // every record of the app on the meter

    // The measuring app a record file names in its first "AppName" line of
    // a known app; nothing for a file without one, or one that cannot be
    // read as UTF-8 up to that line. Reads no further than that line.
    // With `why`: what is wrong when it finds none.
    static std::optional<QLXAppType> loadAppType(const QString &path, QLXMessage *why = nullptr);
    // The non-empty cells of one line of a record file.
    static QStringList parseLine(const QString &line);
};

inline QLXBaseData::~QLXBaseData() = default;
