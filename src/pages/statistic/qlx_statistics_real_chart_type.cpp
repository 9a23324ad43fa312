/*
 * Offers three cards for a choice that is stored in two observables, the chart type and the
 * distribution kind. A tap writes to them, and a change in either rebuilds the cards with the
 * matching one highlighted. They are shared with the opener, whose confirm action reads the result
 * from them.
 */
#include "pages/statistic/qlx_statistics_real_chart_type.h"

// A null argument is replaced by a fresh observable, so both members can be used without a check.
// They are const, so the listener set up below stays on the objects that the cards write to.
QLXStatisticsRealChartType::QLXStatisticsRealChartType(double width, double height,
                                                       std::function<void()> onClose,
                                                       std::function<void()> onConfirm,
                                                       std::shared_ptr<Observable<QLXChartType>> type,
                                                       std::shared_ptr<Observable<QLXLnType>> lnType,
                                                       QWidget *parent)
    : QLXStatisticsChartTypeBody(width, height, std::move(onClose), std::move(onConfirm), parent),
      selectedType(type ? std::move(type) : std::make_shared<Observable<QLXChartType>>(QLXChartType::line)),
      selectedLnType(lnType ? std::move(lnType) : std::make_shared<Observable<QLXLnType>>(QLXLnType::ln))
{
    everAll({selectedType->notifier(), selectedLnType->notifier()}, this, [this] { rebuild(); });
    rebuild();
}

void QLXStatisticsRealChartType::rebuild()
{
    const bool dist = selectedType->value() == QLXChartType::stepArea;
    const QLXLnType ln = selectedLnType->value();
    // The taps capture copies of the shared pointers instead of `this`, so they keep the
    // observables alive by themselves.
    auto type = selectedType;
    auto kind = selectedLnType;
    setCards({
        // The time-domain card keeps the distribution kind as it is.
        {QStringLiteral("时域图"), QStringLiteral("images/time_domain.png"), !dist,
         [type] { type->set(QLXChartType::line); }},
        {QStringLiteral("LN分布"), QStringLiteral("images/chart_statistic_ln.png"),
         dist && ln == QLXLnType::ln,
         [type, kind] {
             type->set(QLXChartType::stepArea);
             kind->set(QLXLnType::ln);
         }},
        {QStringLiteral("声压级分布"), QStringLiteral("images/chart_statistic_sl.png"),
         dist && ln == QLXLnType::sl,
         [type, kind] {
             // Both values are needed to select this card: from `line` and `ln`, setting only the
             // kind would leave the time-domain card highlighted.
             type->set(QLXChartType::stepArea);
             kind->set(QLXLnType::sl);
         }},
    });
}
