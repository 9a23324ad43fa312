#include "pages/common/qlx_history_page.h"

QCoro::Task<> QLXHistoryPage::onExportReport()
{
    // The report export plugs in here.
    co_return;
}
