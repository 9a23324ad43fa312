#pragma once
// A meter's own text in a table cell (name, SN, IP, notes): shown as it is,
// never translated, one line cut with an ellipsis, the whole text as tooltip.

#include "utils/widgets/qlx_text.h"

#include <QWidget>

class QLXValueText : public QWidget
{
    Q_OBJECT
public:
    explicit QLXValueText(const QString &text = QString(),
                          const QLXTextStyle &style = QLXText::textStyle14w400(Qt::black),
                          Qt::Alignment align = Qt::AlignCenter, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QString shownText() const; // as drawn, with the ellipsis when cut

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    bool event(QEvent *e) override;

private:
    QString m_text;
    QLXTextStyle m_style;
    Qt::Alignment m_align;
};
