#pragma once
// The spectrum chooser: the body of the "设置" dialog of an FFT spectrum
// chart, live or of a record. It edits a copy of the chart's key list and
// writes it back only on "确定"; the caller saves in `onChanged`.

#include "pages/common/qlx_key_chooser_body.h"

class QLXFFTChartCfg;

class QLXFFTChartSetting : public QLXKeyChooserBody
{
    Q_OBJECT
public:
    // The body is 900 wide whatever `width` says (every caller passes 900).
    QLXFFTChartSetting(double width, double height, std::function<void()> onClose,
                       std::function<void()> onChanged, std::shared_ptr<QLXFFTChartCfg> chartCfg,
                       QWidget *parent = nullptr);

    // The spectra offered, in display order.
    static QStringList spectrumKeys();

    QLXItemSelected *row() const { return rows().first(); }
};
