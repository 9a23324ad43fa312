#pragma once
// The body every key chooser dialog shares: rows of toggle buttons over one
// list of chosen keys, and the "重置" / "取消" / "确定" bar. It edits a copy of
// the chart's key list and writes it back only on "确定"; the opener saves in
// `onChanged`. The level, spectrum and statistics choosers differ only in
// their rows.

#include "platform/observable.h"

#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QLXSLMChartCfg;
class QLXItemSelected;
class QLXElevatedButton;

class QLXKeyChooserBody : public QWidget
{
    Q_OBJECT
public:
    struct Row
    {
        QString label; // translation key; empty for a continued group
        QStringList keys;
        int gapAbove = 24; // space to the row above (none above the first)
    };

    // The body is 900 wide in any case and `height` high; `gapBelow` is the
    // space under the last row.
    QLXKeyChooserBody(double height, std::function<void()> onClose, std::function<void()> onChanged,
                      std::shared_ptr<QLXSLMChartCfg> chartCfg, const QList<Row> &rows, int gapBelow,
                      QWidget *parent = nullptr);

    // The keys chosen so far, in order; the chart gets them on "确定".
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
