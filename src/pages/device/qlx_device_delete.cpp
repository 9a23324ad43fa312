/*
 * Asks before meters are removed and carries out the removal once confirmed. The handler closes
 * the dialog, turns its weak references into live meters, removes them through the device manager,
 * and then refreshes the hub and saves the list.
 */
#include "pages/device/qlx_device_delete.h"

#include "cfg/qlx_config.h"
#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "report/qlx_report_data.h"
#include "utils/custom_toast/qlx_toast_util.h"
#include "utils/qlx_functions.h"
#include "utils/widgets/qlx_text.h"

#include <QLabel>

QString QLXDeviceDelete::confirmText(const QString &subject)
{
    // The two phrases are translated separately and the subject is inserted as it is, so an SN
    // never becomes part of a translation key.
    return QLXReportData::getTranslateStr(QStringLiteral("设备")) + QLatin1Char(' ') + subject +
           QLatin1Char(' ') + QLXReportData::getTranslateStr(QStringLiteral("将从列表中删除，请确认！"));
}

void QLXDeviceDelete::confirmDelete(const std::vector<std::shared_ptr<QLXDevice>> &devices,
                                    const QString &subject)
{
    std::vector<std::weak_ptr<QLXDevice>> weak(devices.begin(), devices.end());
    auto *content = new QLabel(confirmText(subject));
    content->setObjectName(QStringLiteral("deleteConfirmText"));
    content->setTextFormat(Qt::PlainText); // SNs come from the meters
    content->setWordWrap(true);
    content->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // With the width fixed and word wrap on, a long list of SNs grows downwards instead of
    // widening the dialog.
    content->setFixedWidth(340);
    content->setAttribute(Qt::WA_TranslucentBackground);
    const QLXTextStyle style = QLXText::textStyle18w400(Qt::black);
    content->setFont(style.font());
    QPalette pal = content->palette();
    pal.setColor(QPalette::WindowText, style.color);
    content->setPalette(pal);

    auto onConfirm = [weak](QLXToastUtil::Close close) {
        // Copied first: closing may take this handler with the dialog.
        const std::vector<std::weak_ptr<QLXDevice>> targets = weak;
        close();
        auto *config = QLXConfig::to();
        if (!config || !config->qlxDeviceManage)
            return;
        QLXDeviceManage *manage = config->qlxDeviceManage.get();
        // Held only for this step, so the hub's tree is rebuilt before the
        // meters are destroyed; nothing here touches them after the removal.
        std::vector<std::shared_ptr<QLXDevice>> alive;
        for (const auto &w : targets)
            if (auto d = w.lock())
                alive.push_back(std::move(d));
        // The branch follows the number of meters asked for, not of those still alive. Three
        // targets with two gone still take the list call with one entry; a single target that is
        // gone removes nothing.
        if (targets.size() == 1) {
            if (!alive.empty())
                manage->deleteDevice(alive.front().get());
        } else {
            manage->deleteDeviceList(alive);
        }
        manage->onChanged();
        if (auto *hub = QLXData::to())
            hub->updateSearch();
        manage->syncToLocal();
        alive.clear();
        QLXFunctions::showToast(QStringLiteral("删除成功"));
    };
    QLXToastUtil::smallConfirmCancelWidget([](QLXToastUtil::Close close) { close(); }, content, onConfirm,
                                           QStringLiteral("确认删除"), QStringLiteral("删除设备"));
}
