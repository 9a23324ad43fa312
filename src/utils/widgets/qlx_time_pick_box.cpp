/*
 * Shows a time of day in a framed box and edits it in a pop-up with three wheels. Opening copies
 * the bound value into a pending count of seconds, the wheels rewrite that count, and only the
 * confirming button stores it in the observable; cancelling just closes. Both buttons close
 * through the function the overlay returned, and the overlay's callback then resets the open
 * state. Because the pop-up can outlive the box, its callbacks reach the box through a guarded
 * pointer.
 */
#include "utils/widgets/qlx_time_pick_box.h"

#include "platform/registry.h"
#include "platform/ui/qlx_overlay.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/widgets/qlx_style.h"
#include "utils/widgets/qlx_text.h"
#include "utils/widgets/qlx_wheel_picker.h"
#include "utils/widgets/qlx_white_panel.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>

namespace {
// Seconds since midnight, with an invalid date-time counted as 00:00:00. For example 01:02:03
// gives 3600 + 120 + 3 = 3723.
int secondsOfDay(const QDateTime &dt)
{
    const QTime t = dt.isValid() ? dt.time() : QTime(0, 0);
    return t.hour() * 3600 + t.minute() * 60 + t.second();
}
} // namespace

QLXTimePickBox::QLXTimePickBox(Observable<QDateTime> *value, QWidget *parent)
    : QWidget(parent), m_value(value)
{
    setFixedSize(280, 40);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    m_text = new QLXText(QString(), QLXText::textStyle16w400(qlxstyle::black80),
                         Qt::AlignLeft | Qt::AlignVCenter, this);
    // Label and icon let the mouse through, so a click anywhere on them is handled by the box
    // itself.
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_text, 1);
    QLXIconButton::Options io;
    m_icon = new QLXIconButton(io, this);
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_icon);
    // Follows changes made elsewhere too; a null value is allowed and shows as 00:00:00.
    if (m_value)
        ever(*m_value, this, [this] { refresh(); });
    refresh();
}

QString QLXTimePickBox::shownText() const
{
    const QDateTime dt = m_value ? m_value->value() : QDateTime();
    return (dt.isValid() ? dt.time() : QTime(0, 0)).toString(QStringLiteral("HH:mm:ss"));
}

void QLXTimePickBox::refresh()
{
    // The time goes in as a key, and text without a translation passes through the label
    // unchanged.
    m_text->setKey(shownText());
    const QString arrow =
        m_open ? QStringLiteral("images/arrow_up.png") : QStringLiteral("images/arrow_down.png");
    m_icon->setImages(arrow, arrow);
    update();
}

void QLXTimePickBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    qlxstyle::paintFrame(p, rect(), m_open ? qlxstyle::accent : qlxstyle::black20, Qt::transparent,
                         qlxstyle::smallRadius);
}

void QLXTimePickBox::mousePressEvent(QMouseEvent *e)
{
    // Accepting the press keeps it from travelling on to the parent widget.
    e->accept();
}

void QLXTimePickBox::mouseReleaseEvent(QMouseEvent *e)
{
    // A release outside the box abandons the click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        open();
}

// Builds the pop-up anew at each opening. A second call while it is open does nothing, and the
// overlay is looked up before any state changes, so a box without one stays closed.
void QLXTimePickBox::open()
{
    if (m_open)
        return;
    QLXOverlay *overlay = QLXOverlay::of(this);
    if (!overlay)
        return;
    m_open = true;
    refresh();
    // Seeding from the current value means that confirming without turning a wheel keeps the same
    // time of day.
    m_pending = secondsOfDay(m_value ? m_value->value() : QDateTime());

    auto *panel = new QLXWhitePanel(QLXWhitePanel::Shadow::soft);
    panel->setFixedSize(280, 270);
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(20, 8, 20, 8);
    col->setSpacing(4);
    auto *wheelsRow = new QHBoxLayout();
    wheelsRow->setSpacing(0);
    // Splits the seconds back into wheel positions: 3723 gives hour 1, minute 62 % 60 = 2 and
    // second 3.
    const int h = m_pending / 3600, m = (m_pending / 60) % 60, s = m_pending % 60;
    m_wheels.clear();
    const QLXTextStyle unit = QLXText::textStyle14w400(qlxstyle::black80);
    QPointer<QLXTimePickBox> self(this);
    // The wheels live in the pop-up, which may outlast this box by its fade.
    auto wheels = std::make_shared<QList<QPointer<QLXWheelPicker>>>();
    auto addWheel = [&](int max, int start, const QString &unitKey, bool colon) {
        auto *w = new QLXWheelPicker(0, max, start, panel);
        // Each wheel recomputes the whole time from all three. Changes reported before the third
        // wheel is added, or after the box is closed or gone, are ignored.
        w->onChanged = [self, wheels](int) {
            if (!self || !self->m_open || wheels->size() != 3)
                return;
            int seconds = 0;
            for (const auto &wheel : *wheels) {
                if (!wheel)
                    return;
                // Folds the wheels in the order they were added, so hours must come first: 1, 2, 3
                // runs through 1, then 62, then 3723.
                seconds = seconds * 60 + wheel->value();
            }
            self->m_pending = seconds;
        };
        // This shared list serves the wheel callbacks and holds guarded pointers without owning
        // the wheels; the member list beside it serves callers and is emptied on closing.
        wheels->append(w);
        m_wheels << w;
        wheelsRow->addWidget(w);
        // The unit keys pass the lookup, so each language shows its own units.
        wheelsRow->addWidget(new QLXText(unitKey, unit, Qt::AlignCenter, panel));
        if (colon)
            wheelsRow->addWidget(new QLXText(QStringLiteral(":"), unit, Qt::AlignCenter, panel));
    };
    wheelsRow->addStretch(1);
    addWheel(23, h, QStringLiteral("时"), true);
    addWheel(59, m, QStringLiteral("分"), true);
    addWheel(59, s, QStringLiteral("秒"), false);
    wheelsRow->addStretch(1);
    col->addLayout(wheelsRow, 1);

    auto buttonOptions = [](const QString &key, bool primary, std::function<void()> tap) {
        QLXElevatedButton::Options o = primary ? QLXElevatedButton::primary(key, std::move(tap))
                                               : QLXElevatedButton::secondary(key, std::move(tap));
        o.margin = QMargins();
        o.autoWidth = o.autoHeight = true;
        o.inset = QMargins(16, 4, 16, 4);
        o.textStyle = QLXText::textStyle14w400(primary ? QColor(Qt::white) : qlxstyle::accent);
        return o;
    };
    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(16);
    buttons->addStretch(1);
    m_cancel = new QLXElevatedButton(buttonOptions(QStringLiteral("取消"), false,
                                                   [self] {
                                                       if (self)
                                                           self->closePopup();
                                                   }),
                                     panel);
    m_ok = new QLXElevatedButton(buttonOptions(QStringLiteral("确定"), true,
                                               [self] {
                                                   if (!self)
                                                       return;
                                                   // Only the time of day survives: whatever date the
                                                   // value had is replaced by 1 January 1970.
                                                   const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0));
                                                   if (self->m_value)
                                                       self->m_value->set(epoch.addSecs(self->m_pending));
                                                   // The value is stored before closing, so the refresh
                                                   // that closing brings already shows the new time.
                                                   self->closePopup();
                                               }),
                                 panel);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_ok);
    auto *buttonRow = new QWidget(panel);
    buttonRow->setFixedHeight(30);
    buttonRow->setLayout(buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    col->addWidget(buttonRow);

    // The callback is the one place that marks the box closed, so however the overlay comes to run
    // it, the arrow, frame and wheel list are reset together.
    m_close = overlay->showPopup(this, panel, [self] {
        if (!self)
            return;
        self->m_open = false;
        self->m_close = nullptr;
        self->m_wheels.clear();
        self->refresh();
    });
}

void QLXTimePickBox::closePopup()
{
    // The function is copied out and the member cleared before the call, because the closing
    // callback assigns that same member. Clearing it first also makes a repeated call harmless.
    if (auto close = m_close) {
        m_close = nullptr;
        close();
    }
}
