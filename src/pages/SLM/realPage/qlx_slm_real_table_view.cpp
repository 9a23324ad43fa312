/*
 * Supplies the shared table with its level headings, the change signal of the record list and a
 * function that turns the records into rows.
 */
#include "pages/SLM/realPage/qlx_slm_real_table_view.h"

#include "data/qlx_device.h"
#include "data/slm/qlx_slm_real_sd_data.h"

QLXSlmRealTableView::QLXSlmRealTableView(QLXDevice *device, QWidget *parent)
    : QLXRealTableView(
          device,
          {QStringLiteral("LAeq"), QStringLiteral("LApeak"), QStringLiteral("LCeq"), QStringLiteral("LCpeak"),
           QStringLiteral("LZeq"), QStringLiteral("LZpeak")},
          device ? device->slmData->sdList.items.notifier() : nullptr,
          [d = QPointer<QLXDevice>(device)] {
              std::vector<QStringList> rows;
              // The function can run after the meter is gone; the table then gets no rows.
              if (!d)
                  return rows;
              // The name and three times come first, then the levels in the order of the headings
              // above.
              for (const auto &r : d->slmData->sdList.items)
                  rows.push_back({r->name, r->startTime, r->stopTime, r->testTime, r->leqA, r->peakA, r->leqC,
                                  r->peakC, r->leqZ, r->peakZ});
              return rows;
          },
          parent)
{
}
