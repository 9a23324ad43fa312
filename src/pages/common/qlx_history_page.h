#pragma once
// The page of one opened record, from a local file or from a meter: a title
// bar (title and SN, the record's short name, the report button and, for a
// meter's record, the delete button) above the scrolling data view. The
// main view builds a new page each time it is rebuilt and hands it the chart
// container, the value table and the add-chart action.

#include "pages/qlx_shell_parts.h"
#include "utils/qlx_app_type.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <memory>

class QLXDeviceNode;
class QLXHistoryCfg;
class QLXHistoryData;
class QLXHistoryDataView;

class QLXHistoryPage : public QWidget
{
    Q_OBJECT
public:
    // `args.data` must be a history record.
    explicit QLXHistoryPage(const QLXHistoryPageArgs &args, QWidget *parent = nullptr);
    // Nothing when the record is no history record (the main view then
    // shows its blank page).
    static QLXHistoryPage *create(const QLXHistoryPageArgs &args);

    std::shared_ptr<QLXHistoryData> data() const { return m_data; }
    std::shared_ptr<QLXHistoryCfg> historyCfg() const { return m_historyCfg; }
    QLXAppType appType() const { return m_appType; }
    QString title() const { return m_title; }
    std::shared_ptr<QLXDeviceNode> deviceNode() const { return m_deviceNode; }
    QLXHistoryDataView *dataView() const { return m_dataView; }

    // The report button's action.
    QCoro::Task<> onExportReport();

    // The delete flow of a meter's record after "确认删除". Works on the node
    // and app it is given, so a page replaced meanwhile does not matter.
    static QCoro::Task<> deleteRecord(std::shared_ptr<QLXDeviceNode> node, QLXAppType app);

private:
    QWidget *_titleWidget();
    void confirmDelete();

    std::shared_ptr<QLXHistoryData> m_data;
    std::shared_ptr<QLXHistoryCfg> m_historyCfg;
    QLXAppType m_appType;
    QString m_title;
    std::shared_ptr<QLXDeviceNode> m_deviceNode;
    QLXHistoryDataView *m_dataView = nullptr;
    class QLXHistoryReportExport *m_reportExport = nullptr; // lives with the page
};
