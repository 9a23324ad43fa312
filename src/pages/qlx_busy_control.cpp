/*
 * Ties a control to the commands its meter has out. On each change of that list the control is
 * enabled or disabled, and a single-shot timer is started or stopped that brings up a turning arc
 * if the matching command lasts long enough. The arc and the timer are children of the control and
 * go with it.
 */
#include "pages/qlx_busy_control.h"

#include "data/qlx_device_state.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int kSignSize = 16;
constexpr int kTurnMs = 80;

// A turning arc at the control's right end, above what it holds; it lets
// every tap through to the (disabled) control.
class BusySign : public QWidget
{
public:
    explicit BusySign(QWidget *control) : QWidget(control)
    {
        setObjectName(QStringLiteral("busySign"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(kSignSize + 4, kSignSize + 4);
        m_turn.setInterval(kTurnMs);
        QObject::connect(&m_turn, &QTimer::timeout, this, [this] {
            // Twelve steps of 30 degrees at 80 ms make one turn in 960 ms.
            m_angle = (m_angle + 30) % 360;
            update();
        });
        hide();
    }
    void showSign(bool on)
    {
        if (on == isVisible())
            return;
        if (on) {
            // Placed anew at each showing, since the control may have changed size while the sign
            // was hidden.
            place();
            raise();
            show();
            m_turn.start();
        } else {
            hide();
            m_turn.stop();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 220));
        p.drawEllipse(rect());
        QPen pen(QColor::fromRgba(0xFF2196F3), 2);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise; the minus makes the
        // arc turn clockwise.
        p.drawArc(rect().adjusted(3, 3, -3, -3), -m_angle * 16, 270 * 16);
    }

private:
    void place()
    {
        const QWidget *control = parentWidget();
        // In a control of 100 x 32 the 20-pixel sign lands at x 78, y 6. In one smaller than the
        // sign the position stops at 0.
        move(std::max(0, control->width() - width() - 2), std::max(0, (control->height() - height()) / 2));
    }
    QTimer m_turn;
    int m_angle = 0;
};

} // namespace

int qlxDoubleClickMs()
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return app->styleHints()->mouseDoubleClickInterval();
    // Without a GUI application there are no style hints to ask.
    return 400;
}

void qlxBusyWhileOut(QWidget *control, QLXDeviceState *device, QLXCommand kind, const QString &target)
{
    if (!control || !device)
        return;
    QPointer<QLXDeviceState> guard(device);
    auto *sign = new BusySign(control);
    auto *soon = new QTimer(sign);
    soon->setSingleShot(true);
    soon->setInterval(kQlxBusySignAfterMs);
    // Asks again when the wait is over, so the sign stays hidden if the meter has gone or the
    // command has ended.
    QObject::connect(soon, &QTimer::timeout, sign, [sign, guard, kind, target] {
        sign->showSign(guard && guard->commandsOut.busy(kind, target));
    });
    const auto show = [control, guard, kind, target, sign, soon] {
        // Any lock of the meter disables the control, while the sign below depends on this kind
        // and target alone. A meter that is gone leaves the control enabled.
        control->setEnabled(!guard || !guard->commandsOut.locked());
        const bool mine = guard && guard->commandsOut.busy(kind, target);
        if (!mine) {
            soon->stop();
            // A wait already running is left alone; restarting it at every change of the list
            // could put the sign off again and again.
            sign->showSign(false);
        } else if (!sign->isVisible() && !soon->isActive()) {
            soon->start();
        }
    };
    ever(device->commandsOut, control, show);
    // Run once by hand, so a command already out when the control is made counts too.
    show();
}
