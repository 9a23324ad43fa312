/*
 * Gives the one-line inputs their editing behaviour and builds the labelled boxes around them. In
 * QLXLineField a validator drops refused edits, a hint is painted while the text is empty, and
 * Enter or the loss of focus hands the text to onCommit. While it has the focus, the field also
 * filters the application's events, so that a press elsewhere in its window ends the entry. Boxes
 * given an Observable show its value at the start and write each text change back; later changes
 * to the Observable do not reach the field by themselves. The search box stands apart: it uses a
 * plain QLineEdit and reports every change at once.
 */
#include "utils/widgets/qlx_input_boxes.h"

#include "platform/registry.h"
#include "platform/ui_hooks.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/qlx_functions.h"
#include "utils/qlx_languages.h"
#include "utils/widgets/qlx_style.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>

namespace {
// Joins a list of filters into one validator. Each filter judges the whole text, the first refusal
// settles it, and empty filters are skipped. The answer is either Acceptable or Invalid, with no
// Intermediate state for half-typed text.
class FilterValidator : public QValidator
{
public:
    FilterValidator(std::vector<QLXInputFilter> filters, QLXLineField *field)
        : QValidator(field), m_filters(std::move(filters)), m_field(field)
    {
    }
    State validate(QString &input, int &) const override
    {
        for (const auto &f : m_filters)
            if (f && !f(input)) {
                tellRefused(input);
                return Invalid;
            }
        return Acceptable;
    }

private:
    void tellRefused(const QString &input) const
    {
        QPointer<QLXLineField> field = m_field;
        // The zero timer lets QLineEdit finish with the edit before the callback runs from the
        // event loop. With the field as its context, a pending call is dropped when the field is
        // destroyed.
        QTimer::singleShot(0, m_field, [field, input] {
            if (field && field->onRefused)
                field->onRefused(input);
        });
    }

    std::vector<QLXInputFilter> m_filters;
    QPointer<QLXLineField> m_field;
};

QString translateHint(const QString &key)
{
    return QLXSettingsLanguage::translate(trKey(key));
}
} // namespace

QLXInputFilter QLXInputFilters::digitsOnly()
{
    // isDigit also accepts the digits of other scripts, so the bound of 127 narrows it to 0 to 9.
    // "12" passes, "-12" and "1.5" do not, and an empty text passes, so the field can be cleared.
    return [](const QString &t) {
        for (QChar c : t)
            if (!c.isDigit() || c.unicode() > 127)
                return false;
        return true;
    };
}

QLXInputFilter QLXInputFilters::pattern(const QString &pattern)
{
    // The filter is asked at every keystroke, so the pattern has to match the unfinished entries
    // too. "\d{1,4}" lets a user type 1234 digit by digit, while "\d{4}" would refuse the first
    // digit.
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    return [re](const QString &t) { return t.isEmpty() || re.match(t).hasMatch(); };
}

QLXLineField::QLXLineField(QWidget *parent) : QLineEdit(parent)
{
    m_textStyle = QLXText::textStyle14w400(Qt::black);
    m_hintStyle = QLXText::textStyle14w400(qlxstyle::black20);
    setMaxLength(1000);
    restyle();
    connect(this, &QLineEdit::returnPressed, this, [this] {
        // Editing complete, then submit: both report the entry.
        QPointer<QLXLineField> self(this);
        // The callback may delete the field, hence the guard before the second call. A receiver
        // has to bear repeats: the same text comes twice for Enter and again when the focus
        // leaves.
        commit();
        if (self)
            commit();
    });
    // The hint is translated anew at each paint, so a change of language needs no more than a
    // repaint.
    ever(Registry::locale(), this, [this] { update(); });
}

void QLXLineField::setHintKey(const QString &key, const QLXTextStyle &hintStyle)
{
    m_hintKey = key;
    m_hintStyle = hintStyle;
    update();
}

void QLXLineField::setTextStyle(const QLXTextStyle &style)
{
    m_textStyle = style;
    restyle();
}

void QLXLineField::setFilters(std::vector<QLXInputFilter> filters)
{
    // An empty list takes the validator off. QLineEdit does not take ownership of a validator, so
    // the field is made its parent.
    setValidator(filters.empty() ? nullptr : new FilterValidator(std::move(filters), this));
}

void QLXLineField::setBorderless(bool on)
{
    m_borderless = on;
    restyle();
}

// Applies the stored text style and border mode together. It has to run again whenever either of
// them changes.
void QLXLineField::restyle()
{
    setFont(m_textStyle.font());
    QPalette pal = palette();
    pal.setColor(QPalette::Text, m_textStyle.color);
    setPalette(pal);
    if (m_borderless) {
        setStyleSheet(
            QStringLiteral("QLineEdit { border: none; background: transparent; padding: 0 12px; }"));
        return;
    }
    // The 1 px border and 11 px padding add up to the 12 px of the borderless style, so the text
    // starts at the same place in both.
    setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid rgba(0,0,0,51); border-radius: 4px;"
                                 " background: white; padding: 0 11px; }"
                                 "QLineEdit:focus { border-color: #020D1F; }"
                                 "QLineEdit:read-only { background: #E6E6E6; }"));
}

void QLXLineField::commit()
{
    // Calls a copy of the callback, so that one which replaces onCommit or deletes the field does
    // not destroy the function while it runs.
    if (auto cb = onCommit)
        cb(text());
}

void QLXLineField::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    // The flag pairs each installation with one removal, and the application's events pass through
    // here only while the field has the focus.
    if (!m_watching) {
        qApp->installEventFilter(this);
        m_watching = true;
    }
}

void QLXLineField::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    // The filter comes off for a pop-up as well; focusInEvent installs it again when the focus
    // returns.
    if (m_watching) {
        qApp->removeEventFilter(this);
        m_watching = false;
    }
    // A pop-up menu of the field itself (its context menu) is no end of the entry.
    if (e->reason() != Qt::PopupFocusReason)
        commit();
}

bool QLXLineField::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonPress && hasFocus()) {
        // Presses reach the window first, then each widget on the way: only the
        // widget that was hit counts.
        auto *w = qobject_cast<QWidget *>(watched);
        // Presses in other windows, such as a menu or dialog, leave the focus alone. Clearing it
        // commits through focusOutEvent before the pressed widget gets its event, so that widget's
        // handler already finds the entry committed.
        if (w && w != this && !isAncestorOf(w) && w->window() == window())
            clearFocus();
    }
    // The press is not swallowed: it still reaches the widget that was hit.
    return QLineEdit::eventFilter(watched, e);
}

bool QLXLineField::event(QEvent *e)
{
    // The base class has to paint first, or its background would cover the hint.
    const bool r = QLineEdit::event(e);
    if (e->type() == QEvent::Paint && text().isEmpty() && !m_hintKey.isEmpty()) {
        QPainter p(this);
        QStyleOptionFrame opt;
        initStyleOption(&opt);
        const QRect r2 =
            style()->subElementRect(QStyle::SE_LineEditContents, &opt, this).adjusted(2, 0, 0, 0);
        p.setFont(m_hintStyle.font());
        p.setPen(m_hintStyle.color);
        const QString hint = fontMetrics().elidedText(translateHint(m_hintKey), Qt::ElideRight, r2.width());
        p.drawText(r2, int(alignment()) | Qt::TextSingleLine, hint);
    }
    // Sets the field's own font again after the application's font has changed.
    if (e->type() == QEvent::ApplicationFontChange)
        restyle();
    return r;
}

namespace {
// Every box lays its parts out edge to edge.
template <class Layout> Layout *bareLayout(QWidget *box, int spacing)
{
    auto *l = new Layout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

// The caption left of a labelled row: 112 x 36, black.
QLXText *rowCaption(const QString &label, Qt::Alignment alignment, QWidget *parent)
{
    auto *caption = new QLXText(label, QLXText::textStyle14w400(Qt::black), alignment, parent);
    caption->setFixedSize(112, 36);
    return caption;
}

QLXText *columnCaption(const QString &key, QWidget *parent)
{
    return new QLXText(key, QLXText::textStyle16w400(qlxstyle::black80), Qt::AlignLeft | Qt::AlignVCenter,
                       parent);
}

// The field under a column caption: 16-point text, "请输入" while empty.
QLXLineField *columnField(QWidget *parent, int maxLength)
{
    auto *field = new QLXLineField(parent);
    field->setTextStyle(QLXText::textStyle16w400(qlxstyle::black80));
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field->setMaxLength(maxLength);
    field->setHintKey(QStringLiteral("请输入"), QLXText::textStyle16w400(qlxstyle::black20));
    return field;
}

// The field of a number row, showing its start value and hinting with it once emptied.
QLXLineField *numberField(QWidget *parent, int height, const QString &start)
{
    auto *field = new QLXLineField(parent);
    field->setFixedSize(280, height);
    field->setTextStyle(QLXTextStyle{Qt::black, 14, 400, 1.25, {}});
    field->setMaxLength(1000);
    field->setHintKey(start, QLXText::textStyle18w400(qlxstyle::black20));
    field->setText(start);
    return field;
}

// The field shows the caller's value and writes every edit back into it.
void bindValue(QLXLineField *field, Observable<QString> *value, QObject *context)
{
    // The text is set before the connection is made, so filling the field does not write to the
    // value. A null value gives an empty, unbound field. Otherwise the pointer is kept by the
    // connection and has to stay valid as long as the field and context live.
    field->setText(value ? value->value() : QString());
    if (value)
        QObject::connect(field, &QLineEdit::textChanged, context,
                         [value](const QString &t) { value->set(t); });
}
} // namespace

QLXRowInputBox::QLXRowInputBox(const QString &label, Observable<QString> *value,
                               const QLXTextStyle &textStyle, std::function<void(const QString &)> onCommit,
                               QWidget *parent)
    : QWidget(parent)
{
    auto *row = bareLayout<QHBoxLayout>(this, 8);
    auto *caption = rowCaption(label, Qt::AlignLeft | Qt::AlignTop, this);
    caption->setContentsMargins(0, 6, 0, 0);
    row->addWidget(caption, 0, Qt::AlignTop);
    m_field = new QLXLineField(this);
    m_field->setFixedSize(345, 36);
    m_field->setTextStyle(textStyle);
    m_field->setMaxLength(50);
    m_field->setHintKey(QStringLiteral("请输入"), QLXText::textStyle14w400(qlxstyle::black20));
    m_field->onCommit = std::move(onCommit);
    // Comes after the length limit: a longer start value is cut to 50 characters in the field,
    // while the caller's value stays whole until the next edit.
    bindValue(m_field, value, this);
    row->addWidget(m_field, 0, Qt::AlignTop);
    row->addStretch(1);
}

QLXColumnInputBox::QLXColumnInputBox(Observable<QString> *value,
                                     std::function<void(const QString &)> onCommit, QWidget *parent)
    : QWidget(parent)
{
    auto *col = bareLayout<QVBoxLayout>(this, 8);
    col->addWidget(columnCaption(QStringLiteral("分组名称"), this));
    m_field = columnField(this, 50);
    m_field->setFixedSize(300, 40);
    m_field->onCommit = std::move(onCommit);
    bindValue(m_field, value, this);
    col->addWidget(m_field);
}

QLXColumnInputFolderBox::QLXColumnInputFolderBox(Observable<QString> *value, bool editable,
                                                 std::function<void(const QString &)> onCommit,
                                                 QWidget *parent)
    : QWidget(parent)
{
    auto *col = bareLayout<QVBoxLayout>(this, 8);
    col->addWidget(columnCaption(QStringLiteral("存储路径"), this));
    m_field = columnField(this, 1000);
    m_field->setFixedHeight(40);
    m_field->setReadOnly(!editable);
    // Keeps the text from running under the folder icon, which starts 32 px before the right edge.
    m_field->setTextMargins(0, 0, 30, 0);
    // Copied, not moved, because the folder button's handler needs the callback too.
    m_field->onCommit = onCommit;
    bindValue(m_field, value, this);
    col->addWidget(m_field);

    QLXIconButton::Options io;
    io.image = io.hoverImage = QStringLiteral("images/select_folder.png");
    io.color = Qt::black;
    QPointer<QLXColumnInputFolderBox> self(this);
    if (editable) {
        io.onTap = [self, value, onCommit]() {
            // The coroutine takes its data as parameters, which are copied into its frame.
            // Captures would live in the temporary lambda, which is gone once the coroutine has
            // suspended.
            [](QPointer<QLXColumnInputFolderBox> self, Observable<QString> *value,
               std::function<void(const QString &)> onCommit) -> QCoro::Task<void> {
                const QString chosen = co_await FileDialogs::instance()->chooseFolder(QString());
                // The box may have been destroyed while the chooser was open. An empty choice
                // changes nothing.
                if (!self || chosen.isEmpty())
                    co_return;
                if (onCommit)
                    onCommit(chosen);
                // The field shows what the value holds after the callback, not the chosen path
                // itself, so onCommit has to store the path in the value for it to appear. The
                // callback may also have deleted the box, hence the second check.
                if (self && value)
                    self->m_field->setText(value->value());
            }(self, value, onCommit);
        };
    }
    m_folder = new QLXIconButton(io, m_field);
    // Centres the 24 px icon in height, 8 px from the right: a field of 300 x 40 puts it at (268,
    // 8).
    auto place = [this] { m_folder->move(m_field->width() - 24 - 8, (m_field->height() - 24) / 2); };
    place();
    // Keep the icon at the right end when the field is resized.
    struct Placer : QObject
    {
        std::function<void()> fn;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Resize)
                fn();
            // Returning false lets the field handle its own resize as well.
            return false;
        }
    };
    auto *placer = new Placer;
    // As the icon's child, the filter goes when the icon does, so it cannot move a deleted icon.
    placer->setParent(m_folder);
    placer->fn = place;
    m_field->installEventFilter(placer);
}

QLXRowInputIntBox::QLXRowInputIntBox(const QString &label, const QLXTextStyle &labelStyle, qint64 value,
                                     bool readOnly, std::vector<QLXInputFilter> inputFilters,
                                     std::function<void(const QString &)> onCommit, QWidget *parent)
    : QWidget(parent)
{
    auto *row = bareLayout<QHBoxLayout>(this, 0);
    auto *caption = new QLXText(label, labelStyle, Qt::AlignCenter, this);
    caption->setFixedSize(150, 36);
    row->addWidget(caption);
    m_field = numberField(this, 36, QString::number(value));
    m_field->setReadOnly(readOnly);
    // Set after the start value, so the filters are not asked about that value and it shows even
    // if they would refuse it.
    m_field->setFilters(std::move(inputFilters));
    m_field->onCommit = std::move(onCommit);
    row->addWidget(m_field);
    row->addStretch(1);
}

QLXRowInputNumBox::QLXRowInputNumBox(const QLXTextStyle &labelStyle, double value,
                                     std::function<void(const QString &)> onCommit, QWidget *parent)
    : QWidget(parent)
{
    auto *row = bareLayout<QHBoxLayout>(this, 8);
    auto *caption = new QLXText(QStringLiteral("LAF阈值"), labelStyle, Qt::AlignCenter, this);
    caption->setFixedSize(142, 40);
    row->addWidget(caption);
    m_field = numberField(this, 40, QLXFunctions::formatFixed1(value));
    // No filter is set on this field, so the callback has to cope with text that is not a number.
    m_field->onCommit = std::move(onCommit);
    row->addWidget(m_field);
    row->addStretch(1);
}

QLXSearchTextFieldBox::QLXSearchTextFieldBox(const QString &text, const QString &hint,
                                             std::function<void(const QString &)> onSearch, QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(200, 40);
    auto *row = new QHBoxLayout(this);
    // The margins keep the field and icon off the edge, where paintEvent draws the frame.
    row->setContentsMargins(1, 1, 6, 1);
    row->setSpacing(0);
    m_field = new QLineEdit(this);
    m_field->setFrame(false);
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit { border: none; background: transparent; padding: 0 11px; }"));
    m_field->setFont(QLXText::textStyle14w400(Qt::black).font());
    QPalette pal = m_field->palette();
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::PlaceholderText, qlxstyle::black20);
    m_field->setPalette(pal);
    // The hint arrives translated (or is "SN").
    m_field->setPlaceholderText(hint);
    // Set before textChanged is connected, so the start text does not set off a search.
    m_field->setText(text);
    row->addWidget(m_field, 1);
    QLXIconButton::Options io;
    io.image = io.hoverImage = QStringLiteral("images/search.png");
    io.color = qlxstyle::black20;
    io.onTap = [this, onSearch] {
        if (onSearch)
            onSearch(m_field->text());
    };
    m_icon = new QLXIconButton(io, this);
    row->addWidget(m_icon);
    // Every change searches already, so Enter and the icon repeat the search with the same text.
    connect(m_field, &QLineEdit::textChanged, this, [onSearch](const QString &t) {
        if (onSearch)
            onSearch(t);
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this, onSearch] {
        if (onSearch)
            onSearch(m_field->text());
    });
}

void QLXSearchTextFieldBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The fill is written as ARGB: alpha 0x19 is 25 of 255, about 10 percent white.
    qlxstyle::paintFrame(p, rect(), qlxstyle::black20, QColor::fromRgba(0x19FFFFFF), qlxstyle::smallRadius);
}

QLXTextRowLine::QLXTextRowLine(const QString &label, const QString &text, const QLXTextStyle &textStyle,
                               QWidget *parent)
    : QWidget(parent)
{
    auto *row = bareLayout<QHBoxLayout>(this, 8);
    row->addWidget(rowCaption(label, Qt::AlignLeft | Qt::AlignVCenter, this));
    m_value = new QLXText(text, textStyle, Qt::AlignLeft | Qt::AlignVCenter, this);
    m_value->setFixedSize(345, 36);
    m_value->setElide(true);
    row->addWidget(m_value);
    // Holds the row at its natural size of 112 + 8 + 345 = 465 by 36 px, whatever room the parent
    // has.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}
