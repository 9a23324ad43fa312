#pragma once
// Where the screens of the other subsystems plug into the shell: the pages
// the main view shows, the two panels of the data-list split, the pieces of
// a history record page and the chart-type dialogs. Each entry is a factory;
// an entry left empty (or giving nullptr) makes the shell show its blank page
// or an empty panel instead. Records are described through `describeRecord`,
// which tells the main view a record's app, its own chart list and, for
// statistics records, its distribution kind.

#include "cfg/devices/qlx_device_node.h"
#include "data/qlx_chart_type.h"
#include "platform/observable.h"
#include "utils/qlx_app_type.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLXBaseData;
class QLXDevice;
class QLXHistoryCfg;

// What the main view reads of a record.
struct QLXRecordView
{
    QLXAppType appType = QLXAppType::slm;
    std::shared_ptr<QLXHistoryCfg> historyCfg; // the record's own chart list
    std::optional<QLXLnType> lnType;           // statistics records only
};

// The fields the main view hands to a history record page, in their order.
struct QLXHistoryPageArgs
{
    std::shared_ptr<QLXBaseData> data;
    std::shared_ptr<QLXHistoryCfg> historyCfg;
    QLXAppType appType = QLXAppType::slm;
    QString title; // the meter's name; empty for a local record file
    QWidget *chartContainer = nullptr;
    std::function<void()> onAddChart;
    std::shared_ptr<QLXDeviceNode> deviceNode; // a meter's record only
    QWidget *table = nullptr;
    int tableHeight = 150;
};

// The body of the chart-type dialog of an add-chart action.
struct QLXChartTypeDialogArgs
{
    QLXAppType appType = QLXAppType::fft; // fft, oct1, oct3 or statistic
    int width = 600;
    int height = 372;
    std::function<void()> onClose;
    std::function<void()> onConfirm;
    Observable<QLXChartType> *chartType = nullptr;
    std::optional<QLXLnType> lnType; // statistics records only
};

struct QLXShellParts
{
    // Main view pages.
    std::function<QWidget *()> devicePage;
    std::function<QWidget *(QLXDevice *device)> realPage;
    std::function<QWidget *(QLXDevice *device)> calibrationPage;
    std::function<QWidget *(const QLXHistoryPageArgs &args)> historyPage;
    // The chart container and the value table of a record's kind.
    std::function<QWidget *(QLXAppType app, std::shared_ptr<QLXBaseData> data,
                            std::shared_ptr<QLXHistoryCfg> historyCfg)>
        historyChartContainer;
    std::function<QWidget *(QLXAppType app, std::shared_ptr<QLXBaseData> data)> historyTable;
    std::function<QWidget *(const QLXChartTypeDialogArgs &args)> chartTypeDialog;
    // Nothing for an object that is no record of the five apps.
    std::function<std::optional<QLXRecordView>(const QLXBaseData &record)> describeRecord;

    // The two areas of the data-list split.
    std::function<QWidget *()> devicesPanel;
    std::function<QWidget *()> localFilesPanel;

    static QLXShellParts &instance();
    // Back to the empty entries (tests).
    static void reset();
};
