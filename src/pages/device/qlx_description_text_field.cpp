/*
 * Shows a caption beside a framed multi-line editor with a character counter under the text. The
 * editor tells its frame about gaining and losing focus, and the frame picks its border colour
 * from that. Every edit runs through onEdited, which cuts the text to the limit, updates the
 * counter and writes the result to the observable. The flow is one way: the observable is read
 * once at construction, and later changes to it do not reach the editor. It is held as a plain
 * pointer, so it has to outlive the field unless it is null.
 */
#include "pages/device/qlx_description_text_field.h"

#include "report/qlx_report_data.h"
#include "utils/widgets/qlx_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>
#include <cmath>

namespace {
class AreaFrame : public QWidget
{
public:
    using QWidget::QWidget;
    bool focused = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        qlxstyle::paintFrame(p, rect(), focused ? qlxstyle::accent : qlxstyle::black20,
                             QColor::fromRgba(0x19FFFFFF), qlxstyle::smallRadius);
    }
};

class Area : public QPlainTextEdit
{
public:
    Area(AreaFrame *frame, QWidget *parent) : QPlainTextEdit(parent), m_frame(frame) {}

protected:
    void focusInEvent(QFocusEvent *e) override
    {
        QPlainTextEdit::focusInEvent(e);
        m_frame->focused = true;
        // Setting the flag alone repaints nothing; the frame reads it only in its next paintEvent.
        m_frame->update();
    }
    void focusOutEvent(QFocusEvent *e) override
    {
        QPlainTextEdit::focusOutEvent(e);
        m_frame->focused = false;
        m_frame->update();
    }

private:
    AreaFrame *m_frame;
};
} // namespace

QLXDescriptionTextField::QLXDescriptionTextField(const QString &label, const QString &hint, double fieldWidth,
                                                 double labelWidth, double fieldHeight,
                                                 Observable<QString> *text, int maxLines, int maxLength,
                                                 const QLXTextStyle &textStyle, QWidget *parent)
    : QWidget(parent), m_text(text), m_maxLength(maxLength)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *caption = new QLXText(label, textStyle, Qt::AlignLeft | Qt::AlignTop, this);
    caption->setFixedWidth(int(labelWidth));
    caption->setContentsMargins(0, 6, 0, 8);
    row->addWidget(caption, 0, Qt::AlignTop);

    auto *frame = new AreaFrame(this);
    frame->setFixedSize(int(fieldWidth), int(fieldHeight));
    auto *fl = new QVBoxLayout(frame);
    fl->setContentsMargins(1, 1, 1, 1);
    fl->setSpacing(0);
    m_area = new Area(frame, frame);
    m_area->setObjectName(QStringLiteral("descriptionArea"));
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setFont(textStyle.font());
    m_area->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; }"));
    m_area->document()->setDocumentMargin(11); // with the frame's pixel, the 12-pixel padding
    m_area->setPlaceholderText(hint.isEmpty() ? QString() : QLXReportData::getTranslateStr(hint));
    QPalette pal = m_area->palette();
    pal.setColor(QPalette::Text, textStyle.color);
    pal.setColor(QPalette::PlaceholderText, qlxstyle::black20);
    m_area->setPalette(pal);
    m_area->setPlainText(text ? text->value().left(maxLength) : QString());
    fl->addWidget(m_area, 1);
    // At most `maxLines` lines in view; the rest scrolls.
    const int lineH = QFontMetrics(textStyle.font()).lineSpacing();
    // The 22 is the document margin of 11 above and below. With a height of 120 and lines of 20
    // pixels, three lines give 82, while five would give 122 and are held to 100, leaving space
    // for the counter.
    m_area->setMaximumHeight(std::min(int(fieldHeight) - 2 - 18, 22 + lineH * maxLines));

    m_counter = new QLabel(frame);
    m_counter->setObjectName(QStringLiteral("descriptionCounter"));
    m_counter->setTextFormat(Qt::PlainText);
    m_counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_counter->setFont(QLXText::textStyle12w400().font());
    QPalette cp = m_counter->palette();
    cp.setColor(QPalette::WindowText, qlxstyle::black40);
    m_counter->setPalette(cp);
    m_counter->setContentsMargins(0, 0, 12, 4);
    fl->addWidget(m_counter, 0, Qt::AlignRight | Qt::AlignBottom);
    row->addWidget(frame, 0, Qt::AlignTop);
    row->addStretch(1);

    connect(m_area, &QPlainTextEdit::textChanged, this, [this] { onEdited(); });
    // The text was set before the connection existed, so this first run fills the counter. It also
    // writes the text back, shortened if it was over the limit.
    onEdited();
}

void QLXDescriptionTextField::onEdited()
{
    QString t = m_area->toPlainText();
    // Sizes count UTF-16 units, so a character outside the basic plane, such as most emoji, uses
    // up two.
    if (t.size() > m_maxLength) {
        // Typing or pasting past the limit keeps the first characters.
        t.truncate(m_maxLength);
        // Without the blocker, setPlainText would emit textChanged and enter onEdited again from
        // within itself.
        const QSignalBlocker block(m_area);
        m_area->setPlainText(t);
        QTextCursor c = m_area->textCursor();
        // Replacing the text puts the cursor at the start, so it is moved to the end for typing to
        // go on there.
        c.movePosition(QTextCursor::End);
        m_area->setTextCursor(c);
    }
    m_counter->setText(QStringLiteral("%1/%2").arg(t.size()).arg(m_maxLength));
    if (m_text)
        m_text->set(t);
}
