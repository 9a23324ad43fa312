/*
 * Builds the rows of level keys on offer for one chart configuration and hands them to the chooser
 * body. The rows are an argument of the base class constructor, so rowsFor and groupsFor have to
 * work before the object exists and are static.
 */
#include "pages/common/qlx_chart_setting.h"

#include "data/cfg/qlx_slm_chart_cfg.h"
#include "data/cfg/qlx_statistics_chart_cfg.h"

#include <typeinfo>

namespace {

QStringList keys(const QString &prefix, const QString &suffix, bool withI)
{
    // Weightings A, C, Z, each with time weightings F, S and (when offered) I.
    QStringList out;
    for (const char *w : {"A", "C", "Z"})
        for (const char *t : {"F", "S", "I"}) {
            if (!withI && QLatin1String(t) == QLatin1String("I"))
                continue;
            out << prefix + QLatin1String(w) + QLatin1String(t) + suffix;
        }
    return out;
}
} // namespace

QList<QLXKeyChooserBody::Row> QLXChartSetting::rowsFor(const QLXSLMChartCfg *cfg)
{
    QList<Row> rows;
    // A null configuration gives an empty list.
    if (cfg)
        for (const Group &g : groupsFor(*cfg))
            rows << Row{g.label, g.keys};
    return rows;
}

QList<QLXChartSetting::Group> QLXChartSetting::groupsFor(const QLXSLMChartCfg &cfg)
{
    // The exact class decides, not inheritance: octave and FFT charts derive
    // from the SLM class but their meters send no I-weighted levels.
    const bool withI = typeid(cfg) == typeid(QLXSLMChartCfg) || typeid(cfg) == typeid(QLXStatisticsChartCfg);
    const QString L = QStringLiteral("L");
    return {
        {QStringLiteral("声压级"), keys(L, QString(), withI)},
        {QStringLiteral("最大值"), keys(L, QStringLiteral("Max"), withI)},
        {QStringLiteral("最小值"), keys(L, QStringLiteral("Min"), withI)},
        {QStringLiteral("等效声压级"),
         {QStringLiteral("LAeq"), QStringLiteral("LCeq"), QStringLiteral("LZeq")}},
        {QStringLiteral("峰值声压级"),
         {QStringLiteral("LApeak"), QStringLiteral("LCpeak"), QStringLiteral("LZpeak")}},
    };
}

// `chartCfg` is copied into the base, not moved, because the same argument list also reads it
// through get() and the order of evaluation is not fixed.
QLXChartSetting::QLXChartSetting(double width, double height, std::function<void()> onClose,
                                 std::function<void()> onChanged, std::shared_ptr<QLXSLMChartCfg> chartCfg,
                                 QWidget *parent)
    : QLXKeyChooserBody(height, std::move(onClose), std::move(onChanged), chartCfg, rowsFor(chartCfg.get()),
                        0, parent)
{
    Q_UNUSED(width);
}
