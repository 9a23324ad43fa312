/*
 * Builds the whole panel in the constructor: a heading, then a scroll area with one row per error,
 * the name on the left and the message on the right. The errors are moved into m_errors first and
 * the rows are made from there, so the row count and the rows agree. The rows are not rebuilt
 * afterwards.
 */
#include "utils/widgets/qlx_error_list_msg_widget.h"

#include "utils/qlx_functions.h"
#include "utils/widgets/qlx_style.h"
#include "utils/widgets/qlx_text.h"
#include "utils/widgets/qlx_tooltip.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

QLXErrorListMsgWidget::QLXErrorListMsgWidget(double height, std::vector<QLXErrorCode> errors,
                                             const QString &title, QWidget *parent)
    : QWidget(parent), m_errors(std::move(errors))
{
    setFixedHeight(int(height));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(10);
    // The heading arrives translated: plain text, no second lookup.
    auto *heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(QLXText::textStyle24w400(qlxstyle::black80).font());
    heading->setStyleSheet(QStringLiteral("color: rgba(0,0,0,204);"));
    col->addWidget(heading);

    m_area = new QScrollArea(this);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setWidgetResizable(true);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Of the 100 px held back, the margins take 32 and the gap 10, which leaves 58 for the
    // heading. A panel lower than 100 gets a list of height 0, not a negative one.
    m_area->setFixedHeight(std::max(0, int(height) - 100));
    m_area->setStyleSheet(QStringLiteral("QScrollArea { background: white; }"));
    auto *list = new QWidget();
    list->setObjectName(QStringLiteral("errorRows"));
    // Selecting by object name keeps the background from passing down to the child widgets.
    list->setStyleSheet(QStringLiteral("QWidget#errorRows { background: white; }"));
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const QLXTextStyle cellStyle = QLXText::textStyle18w400(qlxstyle::black80);
    for (size_t i = 0; i < m_errors.size(); ++i) {
        // Lines stand only between rows: three errors make 3 x 48 + 2 = 146 px.
        if (i > 0) {
            auto *line = new QFrame(list);
            line->setFixedHeight(1);
            line->setStyleSheet(QStringLiteral("background: rgba(0,0,0,31);"));
            rows->addWidget(line);
        }
        auto *row = new QWidget(list);
        row->setFixedHeight(48);
        row->setObjectName(QStringLiteral("errorRow"));
        row->setAttribute(Qt::WA_StyledBackground);
        row->setStyleSheet(QStringLiteral("QWidget#errorRow { background: #F7F7F7; }"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(12, 0, 12, 0);
        h->setSpacing(0);
        const QString shown = QLXFunctions::visibleText(m_errors[i].name);
        auto *name = new QLXText(shown, cellStyle, Qt::AlignLeft | Qt::AlignVCenter, row);
        name->setObjectName(QStringLiteral("errorName"));
        name->setElide(true);
        // The text is captured by value because the tooltip asks for it after this loop has ended.
        QLXTooltip::attach(name, [shown] { return shown; });
        h->addWidget(name, 1);
        auto *msg = new QLXText(m_errors[i].message, cellStyle, Qt::AlignLeft | Qt::AlignVCenter, row);
        msg->setObjectName(QStringLiteral("errorMessage"));
        msg->setElide(true);
        // With the row's right margin of 12 the message column takes 200 px; the name gets the
        // rest.
        msg->setFixedWidth(200 - 12);
        h->addWidget(msg);
        rows->addWidget(row);
    }
    // Takes up the spare height, so that a short list stays at the top.
    rows->addStretch(1);
    m_area->setWidget(list);
    col->addWidget(m_area);
    col->addStretch(1);
}
