#pragma once
// The white rounded card that pop-ups and dialog boxes are drawn on.

#include "utils/widgets/qlx_style.h"

#include <QWidget>

class QLXWhitePanel : public QWidget
{
public:
    enum class Shadow { none, soft };
    // `soft`: the faint all-round shadow of a pop-up anchored to a control.
    explicit QLXWhitePanel(Shadow shadow = Shadow::none, qreal radius = qlxstyle::panelRadius,
                           QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    qreal m_radius;
};
