#include "pages/common/qlx_history_page.h"
#include "data/qlx_history_data.h"
#include "pages/common/qlx_history_report_export.h"

#include <memory>

QCoro::Task<> QLXHistoryPage::onExportReport()
{
    // The export owns copies of what it reads, so it finishes even when the
    // page is closed while the save dialog or the chart capture is open.
    auto exporter = std::make_unique<QLXHistoryReportExport>(m_data, m_historyCfg, m_appType);
    co_await exporter->onExportReport();
}
