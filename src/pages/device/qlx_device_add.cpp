/*
 * Finds meters on the network and turns the ticked ones into managed devices. A tap on the scan
 * button empties the controller's udpDevices list and waits for the listener, while watchers on
 * that list, on isScanning and on hasScanned refresh the result area. buildTable() makes the table
 * anew from the list, so a click on a check box first changes the flags in the list and then
 * rebuilds. addSelected() reads the same flags, hands the ticked meters to the device manager,
 * saves and closes.
 */
#include "pages/device/qlx_device_add.h"

#include "cfg/qlx_config.h"
#include "data/qlx_device.h"
#include "network_device/qlx_network_controller.h"
#include "pages/device/qlx_value_text.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/button/qlx_label_buttons.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_select_box.h"
#include "utils/widgets/qlx_style.h"
#include "utils/widgets/qlx_text.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
constexpr int kCellHeight = 40;

QLXNetworkController *controller()
{
    return QLXNetworkController::to();
}

// Gives only the two definite states; the mixed nullState comes from recomputeAllSelected().
TriState triOf(bool b)
{
    return b ? TriState::trueState : TriState::falseState;
}

// A white cell with a 1-px line on its right and bottom edges; the table
// draws the outer top and left lines, so every cell is framed once.
class GridCell : public QWidget
{
public:
    explicit GridCell(QWidget *parent) : QWidget(parent)
    {
        // Ignored keeps the text's own width out of the layout. With the equal stretch given in
        // buildTable(), the columns line up between rows although each row has its own layout.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(kCellHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.fillRect(QRect(width() - 1, 0, 1, height()), qlxstyle::black20);
        p.fillRect(QRect(0, height() - 1, width(), 1), qlxstyle::black20);
    }
};

class GridTable : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, 0, width(), 1), qlxstyle::black20);
        p.fillRect(QRect(0, 0, 1, height()), qlxstyle::black20);
    }
};

class RowCheck : public TriStateCheckbox
{
public:
    // The base is initialised first and takes the raw pointer; ownership then moves into m_state.
    // The Observable stays at its heap address, so the pointer remains valid.
    RowCheck(std::unique_ptr<Observable<TriState>> state, std::function<void(bool)> onChanged,
             QWidget *parent)
        : TriStateCheckbox(state.get(), std::move(onChanged), parent), m_state(std::move(state))
    {
    }

private:
    std::unique_ptr<Observable<TriState>> m_state;
};
} // namespace

// Builds the widgets first and registers the watchers last, because they use m_table and
// m_message. The closing calls give the first view without waiting for a change.
QLXDeviceAdd::QLXDeviceAdd(double width, double height, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), m_onClose(std::move(onClose))
{
    setFixedSize(int(width), int(height));
    // Every opening starts with an empty result, whatever an earlier dialog found.
    if (auto *c = controller())
        c->udpDevices.clear();
    allSelected.set(TriState::trueState);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *form = new QWidget(this);
    // Leaves 56 pixels for the footer: a height of 552 gives a form of 496. The max prevents a
    // negative size in a very low dialog.
    form->setFixedSize(int(width), std::max(0, int(height) - 56));
    auto *fl = new QVBoxLayout(form);
    fl->setContentsMargins(60, 20, 60, 20);
    fl->setSpacing(0);

    QLXSelectBoxOptions so;
    so.width = 400;
    so.height = 40;
    so.items = {qlxdevice::viewName(QLXDeviceConnectMethod::newWork)};
    so.value = so.items.first();
    so.placeholder = QString();
    so.showClear = false;
    so.onChanged = [](int, const QString &) {}; // one method only
    m_method = new QLXSelectBox(so);
    fl->addWidget(new QLXRowLabelButton(QStringLiteral("连接方式"), m_method, 120,
                                        QLXText::textStyle14w400(Qt::black), form),
                  0, Qt::AlignLeft);
    fl->addSpacing(10);

    QLXElevatedButton::Options bo;
    bo.text = QStringLiteral("开始扫描");
    bo.width = 100;
    bo.height = 30;
    bo.color = Qt::white;
    bo.hoverColor = qlxstyle::black10;
    bo.borderColor = qlxstyle::accent;
    bo.textStyle = QLXText::textStyle14w400(qlxstyle::accent);
    bo.inset = QMargins(8, 2, 8, 2);
    bo.onTap = [this] { scan(); };
    m_scan = new QLXElevatedButton(bo, form);
    m_scan->setObjectName(QStringLiteral("scanButton"));
    fl->addWidget(m_scan, 0, Qt::AlignLeft);
    fl->addSpacing(10);

    m_message =
        new QLXText(QString(), QLXText::textStyle14w400(Qt::black), Qt::AlignLeft | Qt::AlignTop, form);
    m_message->setObjectName(QStringLiteral("scanMessage"));
    fl->addWidget(m_message, 0, Qt::AlignLeft | Qt::AlignTop);
    m_table = new QScrollArea(form);
    m_table->setObjectName(QStringLiteral("foundTable"));
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setWidgetResizable(true);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette white = m_table->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_table->viewport()->setPalette(white);
    m_table->viewport()->setAutoFillBackground(true);
    fl->addWidget(m_table, 1);
    fl->addStretch(0);
    col->addWidget(form);

    m_cancel = new QLXElevatedButton(QLXElevatedButton::secondary(QStringLiteral("取消"), [this] {
        if (m_onClose)
            m_onClose();
    }));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_ok =
        new QLXElevatedButton(QLXElevatedButton::primary(QStringLiteral("确定"), [this] { addSelected(); }));
    m_ok->setObjectName(QStringLiteral("okButton"));
    col->addWidget(new QLXDialogFooter({m_cancel, m_ok}, this));

    if (auto *c = controller()) {
        ever(c->udpDevices, this, [this] {
            buildTable();
            refreshResult();
        });
        ever(c->isScanning, this, [this] { refreshResult(); });
    }
    ever(hasScanned, this, [this] { refreshResult(); });
    buildTable();
    refreshResult();
}

QList<QWidget *> QLXDeviceAdd::rowWidgets() const
{
    QList<QWidget *> rows;
    // Looked up at call time, since buildTable() replaces the grid. The header row does not carry
    // the "foundRow" name and is left out.
    QWidget *grid =
        m_table->widget() ? m_table->widget()->findChild<QWidget *>(QStringLiteral("foundGrid")) : nullptr;
    if (grid)
        for (QWidget *w :
             grid->findChildren<QWidget *>(QStringLiteral("foundRow"), Qt::FindDirectChildrenOnly))
            rows << w;
    return rows;
}

// Chooses one of three views. With meters in the list the table shows and the message hides. With
// none, once a scan was started, the message tells whether it is still running or found nothing.
// Before the first scan both stay hidden.
void QLXDeviceAdd::refreshResult()
{
    auto *c = controller();
    const bool found = c && !c->udpDevices.isEmpty();
    m_table->setVisible(found);
    QString text;
    if (!found && hasScanned.value())
        text = c && c->isScanning.value() ? QStringLiteral("正在扫描设备，请稍候...")
                                          : QStringLiteral("未扫描到设备，请检查连接");
    m_message->setKey(text);
    m_message->setVisible(!found && !text.isEmpty());
}

void QLXDeviceAdd::recomputeAllSelected()
{
    auto *c = controller();
    // Both start true and a meter can only clear them. Three meters with two ticked clear both and
    // give nullState; an empty list clears neither, and as `all` is tested first the result is
    // trueState.
    bool all = true, none = true;
    if (c)
        for (const auto &u : c->udpDevices.items()) {
            all = all && u->isSelected.value();
            none = none && !u->isSelected.value();
        }
    allSelected.set(all ? TriState::trueState : none ? TriState::falseState : TriState::nullState);
}

// Swaps in a complete new table instead of changing rows in place. Pointers to rows or to the
// header box are therefore good only until the next rebuild.
void QLXDeviceAdd::buildTable()
{
    auto *content = new QWidget();
    QPalette white = content->palette();
    white.setColor(QPalette::Window, Qt::white);
    content->setPalette(white);
    content->setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 10, 0, 10);
    outer->setSpacing(0);
    auto *grid = new GridTable(content);
    grid->setObjectName(QStringLiteral("foundGrid"));
    auto *rows = new QVBoxLayout(grid);
    // Leaves one pixel free at the top and left, where GridTable draws its lines; cells laid there
    // would hide them.
    rows->setContentsMargins(1, 1, 0, 0);
    rows->setSpacing(0);

    // Puts `first` into the first cell and adds one cell per text, each with stretch 1. A meter's
    // row thus has four equal columns: check box, type, SN and address.
    auto addRow = [&](QWidget *first, const QStringList &texts, bool header) {
        auto *row = new QWidget(grid);
        row->setFixedHeight(kCellHeight);
        auto *l = new QHBoxLayout(row);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        auto *c1 = new GridCell(row);
        auto *l1 = new QHBoxLayout(c1);
        l1->setContentsMargins(0, 0, 0, 0);
        first->setParent(c1);
        l1->addWidget(first, 0, Qt::AlignCenter);
        l->addWidget(c1, 1);
        for (const QString &t : texts) {
            auto *c = new GridCell(row);
            auto *cl = new QHBoxLayout(c);
            cl->setContentsMargins(8, 0, 8, 0);
            if (header)
                cl->addWidget(new QLXText(t, QLXText::textStyle14w400(Qt::black), Qt::AlignCenter, c));
            else
                cl->addWidget(new QLXValueText(t, QLXText::textStyle14w400(Qt::black), Qt::AlignCenter, c));
            l->addWidget(c, 1);
        }
        rows->addWidget(row);
        return row;
    };

    m_headerCheck = new TriStateCheckbox(&allSelected, [this](bool checked) {
        allSelected.set(triOf(checked));
        if (auto *c = controller())
            for (const auto &u : c->udpDevices.items())
                u->isSelected.set(checked);
        buildTable();
    });
    m_headerCheck->setObjectName(QStringLiteral("headerCheck"));
    addRow(m_headerCheck, {QStringLiteral("产品型号"), QStringLiteral("SN"), QStringLiteral("IP")}, true);
    if (auto *c = controller()) {
        for (const auto &u : c->udpDevices.items()) {
            // Held weakly, as a new scan may drop the meter while its row still stands; a click
            // then only refreshes the header state and the table.
            const std::weak_ptr<QLXUdpData> weak = u;
            // The box shows a copy of the flag. A click inverts the flag in the list itself and
            // the rebuild makes a fresh copy, so the handler ignores its argument.
            auto *check = new RowCheck(
                std::make_unique<Observable<TriState>>(triOf(u->isSelected.value())),
                [this, weak](bool) {
                    if (auto found = weak.lock())
                        found->isSelected.set(!found->isSelected.value());
                    recomputeAllSelected();
                    buildTable();
                },
                nullptr);
            check->setObjectName(QStringLiteral("rowCheck"));
            QWidget *row = addRow(check, {u->deviceType, u->deviceId, u->address}, false);
            row->setObjectName(QStringLiteral("foundRow"));
            row->setProperty("sn", u->deviceId);
        }
    }
    outer->addWidget(grid);
    outer->addStretch(1);

    // The old table may hold the check box being clicked: it goes afterwards.
    const int scrolled = m_table->verticalScrollBar()->value();
    // setWidget() destroys the widget it replaces at once, so the old table is taken out first;
    // from then on deleteLater() is what frees it.
    if (QWidget *old = m_table->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_table->setWidget(content);
    m_table->verticalScrollBar()->setValue(scrolled);
}

QCoro::Task<void> QLXDeviceAdd::scan()
{
    hasScanned.set(true);
    if (auto *c = controller())
        c->udpDevices.clear();
    // The dialog may be destroyed while the coroutine is suspended, so the code after the wait
    // reaches it only through this guarded pointer.
    QPointer<QLXDeviceAdd> self(this);
    // The scan's own socket ends it after its window; a closed dialog does not.
    co_await udpListen.startListen();
    if (self)
        self->refreshResult();
}

// Adds the ticked meters, then notifies and saves once for the whole batch. With nothing ticked it
// still saves and closes; without a device manager it only closes.
void QLXDeviceAdd::addSelected()
{
    auto *config = QLXConfig::to();
    auto *c = controller();
    if (config && config->qlxDeviceManage) {
        QLXDeviceManage *m = config->qlxDeviceManage.get();
        if (c)
            for (const auto &u : c->udpDevices.items())
                if (u->isSelected.value())
                    m->addDevice(std::make_shared<QLXDevice>(QLXDeviceModel::devQlx7400, u->deviceId,
                                                             QLXDeviceConnectMethod::newWork, true,
                                                             u->address));
        m->onChanged();
        m->syncToLocal();
    }
    if (m_onClose) {
        auto close = m_onClose; // closing destroys this dialog
        close();
    }
}

void QLXDeviceAdd::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    qlxstyle::fillDialogBody(p, rect());
}
