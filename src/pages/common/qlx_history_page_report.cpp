#include "data/qlx_history_data.h"
#include "pages/common/qlx_history_page.h"
#include "pages/common/qlx_history_report_export.h"

QCoro::Task<> QLXHistoryPage::onExportReport()
{
    // The export outlives this call: its preparation panel finishes later.
    if (!m_reportExport)
        m_reportExport = new QLXHistoryReportExport(m_data, m_historyCfg, m_appType, this);
    co_await m_reportExport->onExportReport();
}
