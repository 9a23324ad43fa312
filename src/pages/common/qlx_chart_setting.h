#pragma once
// The level-curve chooser: the body of the "设置" dialog of level-time charts
// and value tiles. It offers the level keys in five rows, edits a copy of the
// chart's key list and writes it back only on "确定"; the caller saves in
// `onChanged`.

#include "platform/observable.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QLXSLMChartCfg;
class QLXItemSelected;
class QLXElevatedButton;

class QLXChartSetting : public QWidget
{
    Q_OBJECT
public:
    // `width` is 900 from every caller and the body is 900 wide in any case;
    // `height` is the body's height (372 from every caller).
    QLXChartSetting(double width, double height, std::function<void()> onClose,
                    std::function<void()> onChanged, std::shared_ptr<QLXSLMChartCfg> chartCfg,
                    QWidget *parent = nullptr);

    // The keys chosen so far, in order; the chart gets them on "确定".
    ObservableList<QString> selectedKeys;

    // The five rows: label key and offered keys. Charts of exactly the SLM or
    // statistics configuration class get the I-weighted keys too.
    struct Group
    {
        QString label;
        QStringList keys;
    };
    static QList<Group> groupsFor(const QLXSLMChartCfg &cfg);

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
