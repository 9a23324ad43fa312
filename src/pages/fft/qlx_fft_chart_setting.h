#pragma once
// The spectrum chooser: the body of the "设置" dialog of an FFT spectrum
// chart, live or of a record. It edits a copy of the chart's key list and
// writes it back only on "确定"; the caller saves in `onChanged`.

#include "platform/observable.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QLXFFTChartCfg;
class QLXItemSelected;
class QLXElevatedButton;

class QLXFFTChartSetting : public QWidget
{
    Q_OBJECT
public:
    // The body is 900 wide whatever `width` says (every caller passes 900).
    QLXFFTChartSetting(double width, double height, std::function<void()> onClose,
                       std::function<void()> onChanged, std::shared_ptr<QLXFFTChartCfg> chartCfg,
                       QWidget *parent = nullptr);

    // The spectra offered, in display order.
    static QStringList spectrumKeys();

    // The keys chosen so far, in order; the chart gets them on "确定".
    ObservableList<QString> selectedKeys;

    QLXItemSelected *row() const { return m_row; }
    QLXElevatedButton *resetButton() const { return m_reset; }
    QLXElevatedButton *cancelButton() const { return m_cancel; }
    QLXElevatedButton *confirmButton() const { return m_confirm; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void confirm();

    std::function<void()> m_onClose;
    std::function<void()> m_onChanged;
    std::shared_ptr<QLXFFTChartCfg> m_cfg;
    QLXItemSelected *m_row = nullptr;
    QLXElevatedButton *m_reset = nullptr;
    QLXElevatedButton *m_cancel = nullptr;
    QLXElevatedButton *m_confirm = nullptr;
};
