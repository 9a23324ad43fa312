/*
 * Lays out a caption beside or above a control. The layouts make the frame the parent of the
 * control, which is then deleted with it; a null control leaves the caption alone.
 */
#include "utils/button/qlx_label_buttons.h"

#include "utils/widgets/qlx_style.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

QLXRowLabelButton::QLXRowLabelButton(const QString &label, QWidget *child, double labelWidth,
                                     const QLXTextStyle &labelStyle, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The gap counts as part of labelWidth: 120 gives a caption of at least 112, so the control
    // starts at 120 or further right.
    row->setSpacing(8);
    m_caption = new QLXText(label, labelStyle, Qt::AlignLeft | Qt::AlignVCenter, this);
    // At least `labelWidth` with the gap, wider when the label needs it.
    m_caption->setMinimumWidth(std::max(0, int(labelWidth) - 8));
    m_caption->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    row->addWidget(m_caption);
    if (child)
        row->addWidget(child);
    // Takes the spare width, so caption and control stay together at the left.
    row->addStretch(1);
}

QLXColumnLabelButton::QLXColumnLabelButton(QWidget *child, QWidget *parent) : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    m_caption = new QLXText(QStringLiteral("上级分组"), QLXText::textStyle16w400(qlxstyle::black80),
                            Qt::AlignLeft | Qt::AlignVCenter, this);
    col->addWidget(m_caption, 0, Qt::AlignLeft);
    if (child)
        col->addWidget(child);
}
