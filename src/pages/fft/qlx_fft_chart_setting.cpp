/*
 * Sets up the shared key chooser with a single group of four spectrum names and leaves the
 * choosing itself to the base class.
 */
#include "pages/fft/qlx_fft_chart_setting.h"

#include "data/cfg/qlx_fft_chart_cfg.h"

// Charts find their spectra by comparing names for equality, so these strings must stay identical
// to the record's.
QStringList QLXFFTChartSetting::spectrumKeys()
{
    return {QStringLiteral("Lp"), QStringLiteral("Leq"), QStringLiteral("LMax"), QStringLiteral("LMin")};
}

// row() takes the first of rows(), so it relies on this one group being passed.
QLXFFTChartSetting::QLXFFTChartSetting(double width, double height, std::function<void()> onClose,
                                       std::function<void()> onChanged,
                                       std::shared_ptr<QLXFFTChartCfg> chartCfg, QWidget *parent)
    : QLXKeyChooserBody(height, std::move(onClose), std::move(onChanged), std::move(chartCfg),
                        {{QStringLiteral("FFT"), spectrumKeys()}}, 24, parent)
{
    Q_UNUSED(width);
}
