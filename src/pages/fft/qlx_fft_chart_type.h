#pragma once
// The chart-type dialog body of a new FFT chart: a level-time chart ("时域图")
// or a spectrum chart ("FFT"). It only writes the chosen type into the
// opener's observable; the opener adds the chart in `onConfirm`.

#include "data/qlx_chart_type.h"
#include "platform/observable.h"

#include <QWidget>
#include <functional>

class QLXAtlasCardBox;
class QLXElevatedButton;

class QLXFFTChartType : public QWidget
{
    Q_OBJECT
public:
    // `selectedType` belongs to the opener and outlives the body (the opener
    // keeps it for its confirm action).
    QLXFFTChartType(double width, double height, std::function<void()> onClose,
                    std::function<void()> onConfirm, Observable<QLXChartType> *selectedType,
                    QWidget *parent = nullptr);

    QLXAtlasCardBox *lineCard() const { return m_line; }
    QLXAtlasCardBox *fftCard() const { return m_fft; }
    QLXElevatedButton *cancelButton() const { return m_cancel; }
    QLXElevatedButton *confirmButton() const { return m_confirm; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void syncCards();

    std::function<void()> m_onClose;
    std::function<void()> m_onConfirm;
    Observable<QLXChartType> *m_type = nullptr;
    QLXAtlasCardBox *m_line = nullptr;
    QLXAtlasCardBox *m_fft = nullptr;
    QLXElevatedButton *m_cancel = nullptr;
    QLXElevatedButton *m_confirm = nullptr;
};
