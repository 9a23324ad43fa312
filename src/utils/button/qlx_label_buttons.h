#pragma once
// Caption frames: a caption beside a control (lined up with the labelled
// inputs at a label width of 120) or the fixed caption "上级分组" above one.

#include "utils/widgets/qlx_text.h"

#include <QWidget>

class QLXRowLabelButton : public QWidget
{
    Q_OBJECT
public:
    QLXRowLabelButton(const QString &label, QWidget *child, double labelWidth, const QLXTextStyle &labelStyle,
                      QWidget *parent = nullptr);
    QLXText *caption() const { return m_caption; }

private:
    QLXText *m_caption;
};

class QLXColumnLabelButton : public QWidget
{
    Q_OBJECT
public:
    explicit QLXColumnLabelButton(QWidget *child, QWidget *parent = nullptr);
    QLXText *caption() const { return m_caption; }

private:
    QLXText *m_caption;
};
