#pragma once
// The chart-type dialog body of a new live statistics chart: a level-time
// chart, an LN distribution or an SPL distribution. The opener owns the two
// observables of the choice and reads them in its confirm action.

#include "data/qlx_chart_type.h"
#include "pages/statistic/qlx_statistics_chart_type_body.h"
#include "platform/observable.h"

#include <memory>

class QLXStatisticsRealChartType : public QLXStatisticsChartTypeBody
{
    Q_OBJECT
public:
    QLXStatisticsRealChartType(double width, double height, std::function<void()> onClose,
                               std::function<void()> onConfirm,
                               std::shared_ptr<Observable<QLXChartType>> selectedType,
                               std::shared_ptr<Observable<QLXLnType>> selectedLnType,
                               QWidget *parent = nullptr);

    const std::shared_ptr<Observable<QLXChartType>> selectedType;
    const std::shared_ptr<Observable<QLXLnType>> selectedLnType;

private:
    void rebuild();
};
