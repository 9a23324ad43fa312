/*
 * Lets the user pick between a time chart and one distribution kind, with the choice held in an
 * observable. A card tap only sets that observable; the listener then rebuilds both cards from the
 * new value, so the highlight follows the stored choice. Confirming passes no value, so the opener
 * has to read its observable.
 */
#include "pages/statistic/qlx_statistics_chart_type.h"

QLXStatisticsChartType::QLXStatisticsChartType(double width, double height, std::function<void()> onClose,
                                               std::function<void()> onConfirm,
                                               Observable<QLXChartType> *selectedType, QLXLnType lnType,
                                               QWidget *parent)
    : QLXStatisticsChartTypeBody(width, height, std::move(onClose), std::move(onConfirm), parent),
      m_type(selectedType ? selectedType : &m_ownType), m_lnType(lnType)
{
    ever(*m_type, this, [this] { rebuild(); });
    rebuild();
}

void QLXStatisticsChartType::rebuild()
{
    // Any type other than `stepArea` highlights the time-domain card, so exactly one card is
    // selected.
    const bool dist = m_type->value() == QLXChartType::stepArea;
    Observable<QLXChartType> *type = m_type;
    const bool ln = m_lnType == QLXLnType::ln;
    setCards({
        {QStringLiteral("时域图"), QStringLiteral("images/time_domain.png"), !dist,
         [type] { type->set(QLXChartType::line); }},
        // A record holds distributions of one kind: only that one is offered.
        {ln ? QStringLiteral("LN分布") : QStringLiteral("声压级分布"),
         ln ? QStringLiteral("images/chart_statistic_ln.png")
            : QStringLiteral("images/chart_statistic_sl.png"),
         dist, [type] { type->set(QLXChartType::stepArea); }},
    });
}
