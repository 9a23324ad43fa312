#pragma once
// The chart-type dialog body of a new chart of a statistics record: a
// level-time chart or the distribution of the record's own kind. The opener
// owns the observable of the choice and reads it in its confirm action.

#include "data/qlx_chart_type.h"
#include "pages/statistic/qlx_statistics_chart_type_body.h"
#include "platform/observable.h"

class QLXStatisticsChartType : public QLXStatisticsChartTypeBody
{
    Q_OBJECT
public:
    // `selectedType` must outlive the body (the opener keeps it with its confirm action).
    QLXStatisticsChartType(double width, double height, std::function<void()> onClose,
                           std::function<void()> onConfirm, Observable<QLXChartType> *selectedType,
                           QLXLnType lnType, QWidget *parent = nullptr);

private:
    void rebuild();

    Observable<QLXChartType> *m_type;
    Observable<QLXChartType> m_ownType{QLXChartType::line}; // when the opener passes none
    QLXLnType m_lnType;
};
