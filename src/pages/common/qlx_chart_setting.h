#pragma once
// The level-curve chooser: the body of the "设置" dialog of level-time charts
// and value tiles. It offers the level keys in five rows, edits a copy of the
// chart's key list and writes it back only on "确定"; the caller saves in
// `onChanged`.

#include "pages/common/qlx_key_chooser_body.h"

class QLXChartSetting : public QLXKeyChooserBody
{
    Q_OBJECT
public:
    // `width` is 900 from every caller and the body is 900 wide in any case;
    // `height` is the body's height (372 from every caller).
    QLXChartSetting(double width, double height, std::function<void()> onClose,
                    std::function<void()> onChanged, std::shared_ptr<QLXSLMChartCfg> chartCfg,
                    QWidget *parent = nullptr);

    // The five rows: label key and offered keys. Charts of exactly the SLM or
    // statistics configuration class get the I-weighted keys too.
    struct Group
    {
        QString label;
        QStringList keys;
    };
    static QList<Group> groupsFor(const QLXSLMChartCfg &cfg);

private:
    static QList<Row> rowsFor(const QLXSLMChartCfg *cfg);
};
