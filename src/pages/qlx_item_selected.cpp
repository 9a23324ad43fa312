/*
 * Shows a caption and a sideways scrolling strip of toggle buttons, one per item, with the chosen
 * ones darker. A tap changes only the observable list of chosen items; the change of that list
 * then calls rebuild(), which makes all buttons anew from it. Changes made to the list elsewhere
 * therefore show up in the same way, and the buttons hold no state of their own.
 */
#include "pages/qlx_item_selected.h"

#include "platform/registry.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/widgets/qlx_style.h"
#include "utils/widgets/qlx_text.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace {
constexpr int kLabelW = 80;
constexpr int kRowH = 32;
constexpr int kButtonW = 74;
constexpr int kButtonGap = 5; // on each side of a button
} // namespace

QLXItemSelected::QLXItemSelected(const QString &label, double labelWidth, double itemHeight, double listWidth,
                                 QStringList items, ObservableList<QString> &selected, QWidget *parent)
    : QWidget(parent), m_items(std::move(items)), m_selected(selected)
{
    Q_UNUSED(labelWidth);
    Q_UNUSED(itemHeight);
    setFixedHeight(kRowH);
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    // A label longer than its column ("Sound Exposure") takes a second
    // line, and the row grows to hold it.
    auto *caption = new QLXText(label, QLXText::textStyle14w400(Qt::black), Qt::AlignLeft | Qt::AlignVCenter);
    caption->setWordWrap(true);
    caption->setFixedWidth(kLabelW);
    lay->addWidget(caption);
    auto fit = [this, caption] {
        // A caption that needs 40 pixels gives a row of 40, one that needs 20 stays at 32. The
        // strip keeps its own height in either case.
        const int h = std::max(kRowH, caption->heightForWidth(kLabelW));
        caption->setFixedHeight(h);
        setFixedHeight(h);
    };
    fit();
    ever(Registry::locale(), this, fit); // after the label has taken its new text

    m_strip = new QScrollArea;
    m_strip->setFixedSize(int(listWidth), kRowH);
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setWidgetResizable(false);
    m_strip->setStyleSheet(QStringLiteral("background: transparent;"));
    // Wheel events over a scroll area arrive at its viewport, so the filter sits there and not on
    // the area itself.
    m_strip->viewport()->installEventFilter(this);
    m_content = new QWidget;
    m_row = new QHBoxLayout(m_content);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_strip->setWidget(m_content);
    lay->addWidget(m_strip);
    lay->addStretch(1);

    rebuild();
    ever(m_selected, this, [this] { rebuild(); });
}

QLXElevatedButton *QLXItemSelected::button(const QString &item) const
{
    // Buttons are made in the order of m_items, so an item's index is also its button's. An
    // unknown item gives -1 and thus null; of equal items the first is found.
    const int i = int(m_items.indexOf(item));
    return i >= 0 && i < m_buttons.size() ? m_buttons[i] : nullptr;
}

void QLXItemSelected::toggle(const QString &item)
{
    const auto &now = m_selected.items();
    // Removing takes out every equal entry, so an item listed twice is cleared by one tap. Adding
    // goes to the end, which leaves the chosen items in the order they were tapped and not in that
    // of the strip.
    if (std::find(now.begin(), now.end(), item) != now.end())
        m_selected.removeIf([&](const QString &k) { return k == item; });
    else
        m_selected.append(item);
}

void QLXItemSelected::rebuild()
{
    // The tapped button is still inside its click handler: retire old buttons later.
    for (QLXElevatedButton *b : std::as_const(m_buttons)) {
        m_row->removeWidget(b);
        // Deletion waits for the event loop, so the old button is hidden now to keep it from
        // showing among the new ones.
        b->hide();
        b->deleteLater();
    }
    m_buttons.clear();
    const auto &chosen = m_selected.items();
    for (const QString &item : std::as_const(m_items)) {
        const bool on = std::find(chosen.begin(), chosen.end(), item) != chosen.end();
        QLXElevatedButton::Options o;
        o.text = item;
        o.margin = QMargins(kButtonGap, 0, kButtonGap, 0);
        o.inset = QMargins(2, 0, 2, 0);
        // The item is captured by value, as the loop's reference is gone by the time of a tap.
        o.onTap = [this, item] { toggle(item); };
        o.color = on ? qlxstyle::black20 : QColor(Qt::white);
        o.hoverColor = qlxstyle::black10;
        o.borderColor = qlxstyle::black20;
        o.textStyle = QLXText::textStyle14w400(Qt::black);
        o.width = kButtonW;
        o.height = kRowH;
        auto *b = new QLXElevatedButton(o, m_content);
        b->setProperty("chosen", on);
        m_row->addWidget(b);
        // A child added to a parent that is already visible stays hidden until it is shown.
        b->show();
        m_buttons.append(b);
    }
    // Placed at once, so the new buttons stand where the old ones were.
    m_row->activate();
    // The scroll area does not resize its content, so the content must take the width of its
    // buttons itself; that width decides how far the strip scrolls.
    m_content->adjustSize();
}

bool QLXItemSelected::eventFilter(QObject *watched, QEvent *event)
{
    // A plain mouse wheel scrolls the strip sideways.
    if (watched == m_strip->viewport() && event->type() == QEvent::Wheel) {
        auto *we = static_cast<QWheelEvent *>(event);
        // A sideways movement wins where the device reports one; otherwise the vertical one is
        // used.
        const int delta = we->angleDelta().x() ? we->angleDelta().x() : we->angleDelta().y();
        QScrollBar *bar = m_strip->horizontalScrollBar();
        // One usual wheel notch of 120 moves the strip by 60 pixels. Turning down gives a negative
        // delta and so moves towards the right end; the bar holds the value within its range.
        bar->setValue(bar->value() - delta / 2);
        // Taken here, so the wheel does not also scroll an area around this row.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
