/*
 * Feeds the common record table with the statistics records of one meter. The base class gets the
 * column titles, the notifier of the record list and a function that turns the list into rows of
 * text. That function holds the meter weakly and gives no rows once it is gone.
 */
#include "pages/statistic/realPage/qlx_statistics_real_table_view.h"

#include "data/qlx_device.h"
#include "data/statistics/qlx_statistic_real_sd_data.h"

QLXStatisticsRealTableView::QLXStatisticsRealTableView(QLXDevice *device, QWidget *parent)
    : QLXRealTableView(
          device,
          {QStringLiteral("LAF 5"), QStringLiteral("LAF 10"), QStringLiteral("LAF 50"),
           QStringLiteral("LAF 90"), QStringLiteral("LAF 95"), QStringLiteral("LAE")},
          device ? device->statisticsData->sdList.items.notifier() : nullptr,
          [d = QPointer<QLXDevice>(device)] {
              std::vector<QStringList> rows;
              if (!d)
                  return rows;
              // The last six cells follow the column titles above, from percentile5 for "LAF 5" to
              // exposureA for "LAE", so both lists must change together.
              for (const auto &r : d->statisticsData->sdList.items)
                  rows.push_back({r->name, r->startTime, r->stopTime, r->testTime, r->percentile5,
                                  r->percentile10, r->percentile50, r->percentile90, r->percentile95,
                                  r->exposureA});
              return rows;
          },
          parent)
{
}
