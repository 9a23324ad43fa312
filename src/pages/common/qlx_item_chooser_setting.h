#pragma once
// A chooser dialog body made of labelled rows of fixed keys (the FFT
// spectrum chooser offers one row, "FFT": "Lp", "Leq", "LMax", "LMin"). It
// edits a copy of the chart's key list and writes it back only on "确定";
// the caller saves in `onChanged`.

#include "platform/observable.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QLXSLMChartCfg;
class QLXItemSelected;
class QLXElevatedButton;

class QLXItemChooserSetting : public QWidget
{
    Q_OBJECT
public:
    struct Row
    {
        QString label; // translation key
        QStringList keys;
    };

    // The rows of the FFT spectrum chooser.
    static QList<Row> fftSpectrumRows();

    // `width` is 900 from every caller and the body is 900 wide in any case.
    QLXItemChooserSetting(double width, double height, std::function<void()> onClose,
                          std::function<void()> onChanged, std::shared_ptr<QLXSLMChartCfg> chartCfg,
                          QList<Row> rows, QWidget *parent = nullptr);

    ObservableList<QString> selectedKeys;

    QList<QLXItemSelected *> rows() const { return m_rows; }
    QLXElevatedButton *resetButton() const { return m_reset; }
    QLXElevatedButton *cancelButton() const { return m_cancel; }
    QLXElevatedButton *confirmButton() const { return m_confirm; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void confirm();

    std::function<void()> m_onClose;
    std::function<void()> m_onChanged;
    std::shared_ptr<QLXSLMChartCfg> m_cfg;
    QList<QLXItemSelected *> m_rows;
    QLXElevatedButton *m_reset = nullptr;
    QLXElevatedButton *m_cancel = nullptr;
    QLXElevatedButton *m_confirm = nullptr;
};
