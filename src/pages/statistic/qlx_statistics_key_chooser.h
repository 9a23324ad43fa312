#pragma once
// The body of the statistics chooser dialogs: the shared key chooser body
// with the rows the statistics charts offer. The quantity chooser and the
// distribution chooser are this body with their own rows.

#include "pages/common/qlx_key_chooser_body.h"

class QLXStatisticsKeyChooser : public QLXKeyChooserBody
{
    Q_OBJECT
public:
    // The body is 900 wide in any case and `height` high.
    QLXStatisticsKeyChooser(double height, std::function<void()> onClose, std::function<void()> onChanged,
                            std::shared_ptr<QLXSLMChartCfg> chartCfg, const QList<Row> &rows,
                            QWidget *parent = nullptr);
};
