/*
 * Edits a meter's name, address and notes through three observable copies that the input fields
 * write to. confirm() runs its checks before it writes anything, so a rejected entry leaves the
 * meter untouched and the dialog open. The meter is held weakly and locked only for the length of
 * a step, and closing goes through the caller's function, which destroys this widget.
 */
#include "pages/device/qlx_device_edit.h"

#include "cfg/qlx_config.h"
#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "pages/device/qlx_description_text_field.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/qlx_functions.h"
#include "utils/widgets/qlx_input_boxes.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_style.h"
#include "utils/widgets/qlx_text.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

QLXDeviceEdit::QLXDeviceEdit(double width, double height, std::weak_ptr<QLXDevice> device,
                             std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), m_device(std::move(device)), m_onClose(std::move(onClose))
{
    setFixedSize(int(width), int(height));
    const auto d = m_device.lock();
    // When the meter is already gone the copies stay empty; the form is still built, with a
    // default model and a blank SN.
    if (d) {
        nameCopy.set(d->name.value());
        descriptionCopy.set(d->description.value());
        ipCopy.set(d->ip.value());
    }
    const QLXTextStyle style = QLXText::textStyle14w400(Qt::black);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *form = new QWidget(this);
    form->setFixedSize(int(width), std::max(0, int(height) - 56));
    auto *fl = new QVBoxLayout(form);
    fl->setContentsMargins(16, 33, 100, 20);
    fl->setSpacing(10);
    fl->addWidget(new QLXTextRowLine(QStringLiteral("产品型号"),
                                     qlxdevice::viewName(d ? d->model : QLXDeviceModel::devQlx7400), style,
                                     form),
                  0, Qt::AlignLeft);
    fl->addWidget(new QLXTextRowLine(QStringLiteral("SN"), d ? d->sn : QString(), style, form), 0,
                  Qt::AlignLeft);
    m_name = new QLXRowInputBox(QStringLiteral("设备名称"), &nameCopy, style, nullptr, form);
    m_name->setObjectName(QStringLiteral("nameBox"));
    fl->addWidget(m_name, 0, Qt::AlignLeft);
    // For other connection methods the box is not made and ipBox() returns null, while ipCopy
    // keeps the address read above.
    if (!d || d->connectMethod == QLXDeviceConnectMethod::newWork) {
        m_ip = new QLXRowInputBox(QStringLiteral("IP"), &ipCopy, style, nullptr, form);
        m_ip->setObjectName(QStringLiteral("ipBox"));
        fl->addWidget(m_ip, 0, Qt::AlignLeft);
    }
    // The numbers are the field's width, the caption's width, the field's height, then the limits
    // of 5 lines and 200 characters.
    m_notes = new QLXDescriptionTextField(QStringLiteral("备注"), QString(), 345, 120, 150, &descriptionCopy,
                                          5, 200, style, form);
    fl->addWidget(m_notes, 0, Qt::AlignLeft);
    fl->addStretch(1);
    col->addWidget(form);

    m_cancel =
        new QLXElevatedButton(QLXElevatedButton::secondary(QStringLiteral("取消"), [this] { close(); }));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_ok = new QLXElevatedButton(QLXElevatedButton::primary(QStringLiteral("确定"), [this] { confirm(); }));
    m_ok->setObjectName(QStringLiteral("okButton"));
    col->addWidget(new QLXDialogFooter({m_cancel, m_ok}, this));
}

// No member may be touched after this call, which is why confirm() returns right behind it.
void QLXDeviceEdit::close()
{
    if (m_onClose) {
        auto close = m_onClose; // closing destroys this dialog
        close();
    }
}

void QLXDeviceEdit::confirm()
{
    auto *config = QLXConfig::to();
    QLXDeviceManage *manage = config ? config->qlxDeviceManage.get() : nullptr;
    auto d = m_device.lock();
    // A meter that left the list meanwhile is not edited (nor saved back).
    const bool managed = d && manage &&
                         std::any_of(manage->list.begin(), manage->list.end(),
                                     [&](const std::shared_ptr<QLXDevice> &x) { return x == d; });
    if (!managed) {
        d.reset();
        close();
        return;
    }
    const QString ip = ipCopy.value();
    if (!QLXFunctions::isValidIpAddress(ip)) {
        QLXFunctions::showToast(QStringLiteral("无效的IP地址"));
        return;
    }
    const bool ipChanged = ip != d->ip.value();
    // Nothing changed: the dialog closes without a notification, a save or a reconnect.
    if (nameCopy.value() == d->name.value() && descriptionCopy.value() == d->description.value() &&
        !ipChanged) {
        d.reset();
        close();
        return;
    }
    // Only a changed address is tested for duplicates and restarts the connection. A new name or
    // new notes leave a running stream alone.
    if (ipChanged) {
        auto *hub = QLXData::to();
        if (hub && hub->isAddrExist(ip)) {
            QLXFunctions::showToast(QStringLiteral("IP地址已经存在"));
            return;
        }
        d->ip.set(ip);
        // The stream to the old address ends now; the next attempt goes to the new one.
        d->disconnect();
        // With auto-connect off the meter just stays disconnected.
        if (d->enable.value())
            d->startTimer();
    }
    d->name.set(nameCopy.value());
    d->description.set(descriptionCopy.value());
    // The local reference ends before the list is announced and saved, so this step does not keep
    // the meter alive any longer than its writes need.
    d.reset();
    manage->onChanged();
    manage->syncToLocal();
    QLXFunctions::showToast(QStringLiteral("修改成功"));
    close();
}

void QLXDeviceEdit::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    qlxstyle::fillDialogBody(p, rect());
}
