#pragma once
// The chart-type dialog body of a new octave chart: two picture cards,
// level-time ("时域图") and band chart ("倍频程图"), exactly one chosen, and
// "取消" / "确定". The opener owns the chosen type and adds the chart in its
// confirm action.

#include "data/qlx_chart_type.h"
#include "platform/observable.h"
#include "utils/qlx_app_type.h"

#include <QWidget>
#include <functional>

class QLXAtlasCardBox;
class QLXElevatedButton;

class QLXOctChartType : public QWidget
{
    Q_OBJECT
public:
    // `appType` picks the band chart's picture (1/1 or 1/3 bands);
    // `selectedType` outlives the body (the opener's).
    QLXOctChartType(double width, double height, std::function<void()> onClose,
                    std::function<void()> onConfirm, QLXAppType appType,
                    Observable<QLXChartType> *selectedType, QWidget *parent = nullptr);

    QLXAtlasCardBox *lineCard() const { return m_line; }
    QLXAtlasCardBox *barCard() const { return m_bar; }
    QLXElevatedButton *cancelButton() const { return m_cancel; }
    QLXElevatedButton *confirmButton() const { return m_confirm; }
    static QString barPicture(QLXAppType appType);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void showSelection();

    Observable<QLXChartType> *m_selected;
    QLXAtlasCardBox *m_line = nullptr;
    QLXAtlasCardBox *m_bar = nullptr;
    QLXElevatedButton *m_cancel = nullptr;
    QLXElevatedButton *m_confirm = nullptr;
};
