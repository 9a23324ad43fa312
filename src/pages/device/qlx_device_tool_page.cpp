/*
 * Builds the toolbar as one wrapping row of filter boxes and two buttons, and carries out what
 * they start. A change in a filter box goes through setFilter(), which stores the text in the
 * manager's search fields and runs the search again. The buttons call static functions that open
 * the add dialog or gather the selected meters for a delete confirmation. The manager is looked up
 * anew on each use, so the page keeps no pointer to it.
 */
#include "pages/device/qlx_device_tool_page.h"

#include "cfg/qlx_config.h"
#include "data/qlx_device.h"
#include "pages/device/qlx_device_add.h"
#include "pages/device/qlx_device_delete.h"
#include "pages/device/qlx_flow_layout.h"
#include "platform/registry.h"
#include "platform/ui/qlx_overlay.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/widgets/qlx_input_boxes.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_select_box.h"
#include "utils/widgets/qlx_style.h"

#include <QLineEdit>

namespace {
// Null when there is no configuration or it holds no manager; callers must check.
QLXDeviceManage *manage()
{
    auto *config = QLXConfig::to();
    return config ? config->qlxDeviceManage.get() : nullptr;
}

// Sets one filter and filters again; the keys are stored untranslated so the
// filters hold in either language.
void setFilter(Observable<QString> QLXSearchFields::*field, const QString &value)
{
    if (auto *m = manage()) {
        (m->searchFields.*field).set(value);
        // searchDevice() takes no arguments, so the new value has to be in searchFields before
        // this call.
        m->searchDevice();
    }
}

QLXSelectBox *filterBox(const QString &placeholder, const QStringList &items,
                        Observable<QString> QLXSearchFields::*field, QWidget *parent)
{
    QLXSelectBoxOptions o;
    o.width = 200;
    o.height = 40;
    o.placeholder = placeholder;
    o.items = items;
    o.showClear = true;
    o.enabled = true;
    // The field is captured by value as a member pointer, so the callback stays valid after this
    // function returns, and the manager is looked up when it runs. The item's text is stored, its
    // index ignored.
    o.onChanged = [field](int, const QString &item) { setFilter(field, item); };
    return new QLXSelectBox(o, parent);
}
} // namespace

QLXDeviceToolPage::QLXDeviceToolPage(QWidget *parent) : QWidget(parent)
{
    QLXDeviceManage *m = manage();
    auto *flow = new QLXFlowLayout(this, 8);
    m_model = filterBox(QStringLiteral("产品型号"), {qlxdevice::viewName(QLXDeviceModel::devQlx7400)},
                        &QLXSearchFields::modelText, this);
    m_model->setObjectName(QStringLiteral("modelBox"));
    flow->addWidget(m_model);

    // Starts from the stored filter text, so a rebuilt toolbar shows the name filter still in
    // force; empty without a manager.
    m_name = new QLXSearchTextFieldBox(
        m ? m->searchFields.nameText.value() : QString(), trKey(QStringLiteral("设备名称")),
        [](const QString &t) { setFilter(&QLXSearchFields::nameText, t); }, this);
    m_name->setObjectName(QStringLiteral("nameField"));
    // The hint follows the language in place; what is typed stays.
    ever(Registry::locale(), m_name,
         [field = m_name->field()] { field->setPlaceholderText(trKey(QStringLiteral("设备名称"))); });
    flow->addWidget(m_name);

    m_sn = new QLXSearchTextFieldBox(
        m ? m->searchFields.snText.value() : QString(), QStringLiteral("SN"),
        [](const QString &t) { setFilter(&QLXSearchFields::snText, t); }, this);
    m_sn->setObjectName(QStringLiteral("snField"));
    flow->addWidget(m_sn);

    m_status = filterBox(QStringLiteral("连接状态"),
                         {qlxdevice::viewName(QLXDeviceConnectStatus::disconnect),
                          qlxdevice::viewName(QLXDeviceConnectStatus::connected)},
                         &QLXSearchFields::connectStatusText, this);
    m_status->setObjectName(QStringLiteral("connectStatusBox"));
    flow->addWidget(m_status);

    m_auto = filterBox(
        QStringLiteral("自动连接"),
        {qlxdevice::viewName(QLXDeviceAutoConnect::yes), qlxdevice::viewName(QLXDeviceAutoConnect::no)},
        &QLXSearchFields::autoConnectText, this);
    m_auto->setObjectName(QStringLiteral("autoConnectBox"));
    flow->addWidget(m_auto);

    QLXElevatedButton::Options add =
        QLXElevatedButton::primary(QStringLiteral("新增设备"), [] { openAddDialog(); });
    // No margin of its own: the flow layout's gap of 8 is the spacing between the controls.
    add.margin = QMargins();
    add.textStyle = QLXText::textStyle14w400(Qt::white);
    m_add = new QLXElevatedButton(add, this);
    m_add->setObjectName(QStringLiteral("addButton"));
    flow->addWidget(m_add);

    QLXElevatedButton::Options del =
        QLXElevatedButton::secondary(QStringLiteral("批量删除"), [] { batchDelete(); });
    del.margin = QMargins();
    m_delete = new QLXElevatedButton(del, this);
    m_delete->setObjectName(QStringLiteral("batchDeleteButton"));
    flow->addWidget(m_delete);

    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

// Asks the flow layout how high the wrapped lines get at this width; 40 is the answer only while
// no layout is set.
int QLXDeviceToolPage::heightForWidth(int w) const
{
    return layout() ? layout()->heightForWidth(w) : 40;
}

void QLXDeviceToolPage::openAddDialog()
{
    QLXOverlay *overlay = QLXOverlay::of();
    if (!overlay)
        return;
    QLXOverlay::PanelOptions opt;
    opt.animationMs = 200;
    // The same closer goes to the window frame and to the form in it, so that either can close the
    // panel.
    overlay->openPanel(
        QLXDeviceAdd::dialogKey(),
        [](QLXOverlay::Closer close) -> QWidget * {
            return new QLXModalWinWidget(600, 700, close, QStringLiteral("新增设备"),
                                         new QLXDeviceAdd(700, 552, close));
        },
        opt);
}

void QLXDeviceToolPage::batchDelete()
{
    QLXDeviceManage *m = manage();
    if (!m)
        return;
    // Every selected meter, also those the filters hide.
    std::vector<std::shared_ptr<QLXDevice>> selected;
    QStringList sns;
    for (const auto &d : m->list.items()) {
        if (d->isSelected.value()) {
            selected.push_back(d);
            sns << d->sn;
        }
    }
    // With nothing selected no confirmation opens.
    if (selected.empty())
        return;
    // Two selected meters with the SNs A1 and B2 give the text "[A1, B2]", in list order.
    QLXDeviceDelete::confirmDelete(selected,
                                   QLatin1Char('[') + sns.join(QStringLiteral(", ")) + QLatin1Char(']'));
}
