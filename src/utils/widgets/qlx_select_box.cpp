/*
 * Shows the current choice in a clickable frame and offers the others in a pop-up list. A click on
 * the frame reaches open(), which builds the rows and hands the panel to the overlay. Tapping a
 * row runs pick(), which may wait for onWillChange before it stores the choice, calls refresh()
 * and then onChanged. refresh() derives the text, its colour and the icon from m_open and m_shown,
 * so it has to follow a change to either.
 */
#include "utils/widgets/qlx_select_box.h"

#include "platform/registry.h"
#include "platform/ui/qlx_overlay.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/widgets/qlx_style.h"
#include "utils/widgets/qlx_text.h"
#include "utils/widgets/qlx_tooltip.h"
#include "utils/widgets/qlx_white_panel.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString kChoose = QStringLiteral("请选择");

class Frame : public QWidget
{
public:
    Frame(QLXSelectBox *box, QWidget *parent) : QWidget(parent), m_box(box)
    {
        setCursor(Qt::PointingHandCursor);
    }
    // Changes only the fill; it is open() that refuses the click, by looking at the box's options.
    bool enabledLook = true;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        qlxstyle::paintFrame(p, rect(), m_box->isOpen() ? qlxstyle::accent : qlxstyle::black20,
                             enabledLook && isEnabled() ? QColor(Qt::transparent) : qlxstyle::disabledFill,
                             qlxstyle::smallRadius);
    }
    // Accepting the press is what brings the release to this frame instead of its parent.
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // A press that is dragged out of the frame before the release opens nothing.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            m_box->open();
    }

private:
    QLXSelectBox *m_box;
};

} // namespace

QLXSelectBox::QLXSelectBox(QLXSelectBoxOptions options, QWidget *parent)
    : QWidget(parent), m_o(std::move(options))
{
    m_shown = m_o.value;
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    if (!m_o.label.isEmpty())
        col->addWidget(new QLXText(m_o.label, QLXText::textStyle14w400(qlxstyle::black80),
                                   Qt::AlignLeft | Qt::AlignVCenter, this));
    auto *frame = new Frame(this, this);
    frame->enabledLook = m_o.enabled;
    m_frame = frame;
    auto *row = new QHBoxLayout(m_frame);
    row->setContentsMargins(12, 0, 4, 0);
    row->setSpacing(0);
    m_text = new QLXText(QString(), QLXText::textStyle14w400(qlxstyle::black80),
                         Qt::AlignLeft | Qt::AlignVCenter, m_frame);
    m_text->setElide(true);
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents); // a click on the text opens the list
    row->addWidget(m_text);
    row->addStretch(1);
    QLXIconButton::Options io;
    io.width = io.height = 24;
    m_icon = new QLXIconButton(io, m_frame);
    row->addWidget(m_icon);
    col->addWidget(m_frame);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Measures with m_text and sizes m_frame, so both must exist by now.
    fitWidth();
    // Items are measured as translated, so a new language can change the widest one.
    if (m_o.fitItems)
        ever(Registry::locale(), this, [this] { fitWidth(); });
    refresh();
}

namespace {
// The frame's margins and icon beside the shown text, with room to spare.
constexpr int kBesideText = 70;
} // namespace

// The pop-up takes this width, which fitItems may have made larger than m_o.width.
int QLXSelectBox::boxWidth() const
{
    return m_frame ? m_frame->width() : int(m_o.width);
}

// The widest translated item decides, but the box never gets narrower than m_o.width. With a width
// of 120 and an item 90 pixels wide, the box becomes 90 + 70 + 1 = 161 and the text 91, one pixel
// more than it needs.
void QLXSelectBox::fitWidth()
{
    int width = int(m_o.width);
    if (m_o.fitItems) {
        const QFontMetrics fm(m_text->font());
        for (const QString &item : std::as_const(m_o.items))
            width = std::max(width, fm.horizontalAdvance(trKey(item)) + kBesideText + 1);
    }
    m_frame->setFixedSize(width, int(m_o.height));
    m_text->setFixedWidth(std::max(0, width - kBesideText));
}

bool QLXSelectBox::event(QEvent *e)
{
    // The theme switches the application's family with the language.
    const bool refit = m_o.fitItems && e->type() == QEvent::ApplicationFontChange;
    const bool done = QWidget::event(e);
    // m_text may still have the old font at this moment, so measuring waits for the next turn of
    // the event loop. The timer is dropped if the box is deleted first.
    if (refit)
        QTimer::singleShot(0, this, [this] { fitWidth(); });
    return done;
}

// The panel was handed to the overlay, so it is closed here and not left to the deletion of child
// widgets. This happens while the members still exist, because closing may call back into
// refresh().
QLXSelectBox::~QLXSelectBox()
{
    if (m_closePopup) {
        auto close = std::move(m_closePopup);
        m_closePopup = nullptr;
        close();
    }
}

// The icon has three states: an inert up arrow while open, a cross that clears a present choice if
// showClear is set, and a down arrow otherwise. An inert icon is transparent to the mouse, so its
// clicks land on the frame beneath.
void QLXSelectBox::refresh()
{
    if (m_shown.isEmpty()) {
        m_text->setKey(m_o.placeholder);
        m_text->setTextColor(qlxstyle::black20);
    } else {
        m_text->setKey(m_shown);
        // A choice equal to kChoose looks like a placeholder, yet it still counts as a choice for
        // the clear icon.
        m_text->setTextColor(m_shown == kChoose ? qlxstyle::black20 : qlxstyle::black80);
    }
    QPointer<QLXSelectBox> self(this);
    if (m_open) {
        m_icon->setImages(QStringLiteral("images/arrow_up.png"), QStringLiteral("images/arrow_up.png"));
        m_icon->setOnTap(nullptr);
        m_icon->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    } else if (m_o.showClear && !m_shown.isEmpty()) {
        m_icon->setImages(QStringLiteral("images/close_out.png"), QStringLiteral("images/close_in.png"));
        m_icon->setOnTap([self] {
            if (self)
                self->clear();
        });
        m_icon->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    } else {
        m_icon->setImages(QStringLiteral("images/arrow_down.png"), QStringLiteral("images/arrow_down.png"));
        // Without the clear option the icon is inert and the frame takes the click.
        m_icon->setOnTap(m_o.showClear ? std::function<void()>([self] {
            if (self)
                self->open();
        })
                                       : std::function<void()>());
        m_icon->setAttribute(Qt::WA_TransparentForMouseEvents, !m_o.showClear);
    }
    m_frame->update();
}

// Clearing does not ask onWillChange. The highlight goes too, so the row picked last is not tinted
// when the list opens again.
void QLXSelectBox::clear()
{
    m_shown.clear();
    m_highlighted.clear();
    refresh();
    if (m_o.onChanged)
        m_o.onChanged(-1, QString());
}

void QLXSelectBox::open()
{
    if (!m_o.enabled || !isEnabled() || m_open)
        return;
    QLXOverlay *overlay = QLXOverlay::of(this);
    if (!overlay)
        return;
    // Set before refresh(), which reads it for the icon; the frame's border colour depends on it
    // as well.
    m_open = true;
    refresh();

    // The list scrolls beyond 300 pixels.
    auto *panel = new QLXWhitePanel(QLXWhitePanel::Shadow::soft);
    panel->setFixedWidth(boxWidth());
    auto *outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 8, 0, 8);
    auto *scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: white; }"));
    auto *list = new QWidget();
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    QPointer<QLXSelectBox> self(this);
    for (int i = 0; i < m_o.items.size(); ++i) {
        const QString item = m_o.items[i];
        QLXElevatedButton::Options bo;
        bo.text = item;
        bo.width = boxWidth();
        bo.height = 40;
        bo.inset = QMargins(16, 4, 16, 4);
        bo.alignment = Qt::AlignLeft | Qt::AlignVCenter;
        bo.textStyle = QLXText::textStyle14w400(qlxstyle::black80);
        bo.borderColor = Qt::white;
        // The tint follows m_highlighted, which pick() sets and clear() empties, not m_shown.
        bo.color = item == m_highlighted ? qlxstyle::lightFill : QColor(Qt::white);
        bo.hoverColor = qlxstyle::lightFill;
        bo.onTap = [self, item] {
            // The index is looked up at the tap, so two equal items both report the position of
            // the first.
            if (self)
                self->pick(int(self->m_o.items.indexOf(item)), item);
        };
        auto *b = new QLXElevatedButton(bo, list);
        if (m_o.showTooltip)
            QLXTooltip::attach(b, item);
        rows->addWidget(b);
    }
    scroll->setWidget(list);
    // Five rows make 200 pixels and need no scrolling; eight would make 320 and are cut to 284,
    // which with the margins of 8 above and below gives 300.
    const int listH = int(m_o.items.size()) * 40;
    scroll->setFixedHeight(std::min(listH, 300 - 16));
    outer->addWidget(scroll);
    panel->setFixedHeight(scroll->height() + 16);
    m_popup = panel;
    m_scroll = scroll;
    // This callback is the only place that resets m_open, so the box counts as open until the
    // overlay reports the pop-up closed.
    m_closePopup = overlay->showPopup(m_frame, panel, [self] {
        if (!self)
            return;
        self->m_open = false;
        self->m_closePopup = nullptr;
        self->refresh();
    });
}

// The closer is copied and the member emptied before the call, because the callback given to
// showPopup() resets m_closePopup too and would otherwise destroy the function while it runs. A
// second call does nothing.
void QLXSelectBox::closePopup()
{
    if (auto close = m_closePopup) {
        m_closePopup = nullptr;
        close();
    }
}

// Takes the item by value because the caller's string may be gone when the coroutine resumes.
// While onWillChange is pending, m_picking makes further picks return at once.
QCoro::Task<void> QLXSelectBox::pick(int index, QString item)
{
    if (m_picking)
        co_return;
    QPointer<QLXSelectBox> self(this);
    if (m_o.onWillChange) {
        m_picking = true;
        // The answer may come from a dialog: the list must not lie over it.
        closePopup();
        const bool ok = co_await m_o.onWillChange(index, item);
        // The box can be deleted during the wait, so no member may be touched before this check.
        if (!self)
            co_return;
        m_picking = false;
        // open() does not look at m_picking, so the list may be showing again by now; a refusal
        // closes it and keeps the old choice.
        if (!ok) {
            closePopup();
            co_return;
        }
    }
    m_highlighted = item;
    m_shown = item;
    refresh();
    // The new choice is already stored, so a handler that reads shownChoice() gets it. The handler
    // may also delete the box, hence the check of self after it.
    if (m_o.onChanged)
        m_o.onChanged(index, item);
    if (self)
        closePopup();
}
