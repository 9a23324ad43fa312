/*
 * Lists a meter's stored calibrations and deletes one or several of them after a confirmation.
 * Showing the page or pressing refresh sends a query; the answer arrives in the hub's record list,
 * whose change rebuilds the rows. Ticks are stored in the records, and the row boxes and the
 * header box are derived from them. Both ways of deleting end in one coroutine, which asks, takes
 * the meter's command hold, sends, and reads the list again. Page and meter can disappear while it
 * waits, so it works with guarded pointers.
 */
#include "pages/calibration/qlx_calibration_page.h"

#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "network_device/qlx_meter_command.h"
#include "network_device/qlx_network_controller.h"
#include "pages/qlx_busy_control.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/custom_toast/qlx_toast_util.h"
#include "utils/qlx_functions.h"
#include "utils/widgets/qlx_style.h"
#include "utils/widgets/qlx_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

namespace {
const QColor kHeaderFill = QColor::fromRgba(0xFFF7F8FA);
const QColor kOddRowFill = QColor::fromRgba(0x05000000);
const QColor kLinkRed = QColor::fromRgba(0xFFF53F3F);
const QColor kBusyGrey = QColor::fromRgba(0xFF9E9E9E);
constexpr int kCellHeight = 40;
// Shares of the row width, 90 in total: a 900 px row has columns of 150, 300, 300 and 150 px.
constexpr int kColumnStretch[4] = {15, 30, 30, 15};

class FilledRow : public QWidget
{
public:
    FilledRow(const QColor &fill, QWidget *parent) : QWidget(parent), m_fill(fill)
    {
        setFixedHeight(kCellHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // White goes first because the row fills may be translucent or fully transparent, and the
        // fill is blended over it.
        p.fillRect(rect(), Qt::white);
        p.fillRect(rect(), m_fill);
    }

private:
    QColor m_fill;
};

// A row of four cells at the table's column widths, content centred.
QWidget *tableRow(const QColor &fill, const std::array<QWidget *, 4> &cells, QWidget *parent)
{
    auto *row = new FilledRow(fill, parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        auto *cell = new QWidget(row);
        auto *c = new QHBoxLayout(cell);
        c->setContentsMargins(4, 0, 4, 0);
        // The layout makes the cell the parent of the content, which is why callers can create it
        // with a null parent.
        c->addWidget(cells[size_t(i)], 0, Qt::AlignCenter);
        // Ignoring the content's own width leaves the stretch factors alone to decide, so the
        // columns of separate rows line up.
        cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        h->addWidget(cell, kColumnStretch[i]);
    }
    return row;
}

QLXText *cellText(const QString &key, QWidget *parent)
{
    auto *t = new QLXText(key, QLXText::textStyle14w400(Qt::black), Qt::AlignCenter, parent);
    t->setElide(true);
    return t;
}

// A value from the meter, shown as it is: never looked up as a translation.
QLabel *plainCellText(const QString &text, QWidget *parent)
{
    auto *t = new QLabel(parent);
    t->setTextFormat(Qt::PlainText);
    t->setFont(QLXText::textStyle14w400(Qt::black).font());
    QPalette pal = t->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    t->setPalette(pal);
    t->setAlignment(Qt::AlignCenter);
    t->setText(text);
    return t;
}

// A red underlined text that acts as a button. It has a handler of its own instead of a link in
// the text, and goes grey while disabled.
class DeleteLink : public QLXText
{
public:
    DeleteLink(std::function<void()> onTap, QWidget *parent)
        : QLXText(QStringLiteral("删除"), QLXText::textStyle14w400(kLinkRed), Qt::AlignCenter, parent),
          m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("deleteLink"));
        setCursor(Qt::PointingHandCursor);
        underline();
    }

protected:
    bool event(QEvent *e) override
    {
        const bool r = QLXText::event(e);
        // The underline is part of the widget's font, so it is set again after the base class has
        // dealt with the new application font.
        if (e->type() == QEvent::ApplicationFontChange)
            underline();
        // Greyed while it takes no tap.
        if (e->type() == QEvent::EnabledChange)
            setTextColor(isEnabled() ? kLinkRed : kBusyGrey);
        return r;
    }
    // Accepting the press makes this widget receive the matching release, where the tap is
    // decided.
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Releasing the left button outside the text cancels the tap.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap) {
            auto fn = m_onTap; // the table may be rebuilt inside
            fn();
        }
    }

private:
    void underline()
    {
        QFont f = font();
        f.setUnderline(true);
        setFont(f);
    }
    std::function<void()> m_onTap;
};

// The row's box mirrors its record's mark.
class RowCheckBox : public TriStateCheckbox
{
public:
    // The base class is initialised before the member, so it takes the raw pointer while the
    // parameter still owns the state; the move into m_state comes afterwards and leaves the
    // address unchanged.
    RowCheckBox(std::shared_ptr<CalibrationRecord> record, std::unique_ptr<Observable<TriState>> state,
                std::function<void()> onChanged, QWidget *parent)
        : TriStateCheckbox(
              state.get(),
              [r = record, onChanged](bool checked) {
                  // The tick goes into the record first, because the callback counts the records'
                  // marks to set the header box.
                  r->isSelected.set(checked);
                  if (onChanged)
                      onChanged();
              },
              parent),
          m_state(std::move(state))
    {
        setObjectName(QStringLiteral("rowCheckBox"));
        auto sync = [this, r = record] {
            m_state->set(r->isSelected.value() ? TriState::trueState : TriState::falseState);
        };
        // Takes over the mark the record already has, so a rebuilt row does not lose its tick.
        sync();
        ever(record->isSelected, this, sync);
    }

private:
    std::unique_ptr<Observable<TriState>> m_state;
};

QWidget *confirmMessage(const QString &key)
{
    auto *holder = new QWidget();
    auto *h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    auto *text = new QLXText(key, QLXText::textStyle18w400(Qt::black), Qt::AlignLeft | Qt::AlignVCenter);
    text->setWordWrap(true);
    text->setFixedWidth(340);
    h->addWidget(text, 0, Qt::AlignCenter);
    return holder;
}
} // namespace

QLXCalibrationPage::QLXCalibrationPage(QLXDevice *device, QWidget *parent) : QWidget(parent), m_device(device)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto *content = new QWidget();
    content->setObjectName(QStringLiteral("calibrationContent"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(16, 50, 16, 10);
    col->setSpacing(0);

    auto *toolbar = new QHBoxLayout();
    toolbar->setContentsMargins(0, 0, 0, 0);
    toolbar->setSpacing(0);
    QLXElevatedButton::Options ro = QLXElevatedButton::primary(QStringLiteral("刷新"), [this] { refresh(); });
    ro.margin = QMargins();
    ro.textStyle = QLXText::textStyle14w400(Qt::white);
    ro.autoWidth = ro.autoHeight = true;
    m_refresh = new QLXElevatedButton(ro, content);
    m_refresh->setObjectName(QStringLiteral("refreshButton"));
    toolbar->addWidget(m_refresh);
    toolbar->addSpacing(16);
    QLXElevatedButton::Options bo =
        QLXElevatedButton::secondary(QStringLiteral("批量删除"), [this] { batchDelete(); });
    bo.margin = QMargins();
    bo.autoWidth = bo.autoHeight = true;
    m_batchDelete = new QLXElevatedButton(bo, content);
    m_batchDelete->setObjectName(QStringLiteral("batchDeleteButton"));
    toolbar->addWidget(m_batchDelete);
    toolbar->addStretch(1);
    col->addLayout(toolbar);
    col->addSpacing(30);

    m_table = new QWidget(content);
    m_table->setObjectName(QStringLiteral("calibrationTable"));
    m_tableRows = new QVBoxLayout(m_table);
    m_tableRows->setContentsMargins(0, 0, 0, 0);
    m_tableRows->setSpacing(0);
    // Created without a parent; the header row adopts it just below. It shows m_selectAll, which
    // recomputeSelectAll() derives from the records.
    m_headerBox = new TriStateCheckbox(&m_selectAll, [this](bool checked) { onHeaderChanged(checked); });
    m_headerBox->setObjectName(QStringLiteral("selectAllBox"));
    m_tableRows->addWidget(
        tableRow(kHeaderFill,
                 {m_headerBox, cellText(QStringLiteral("校准时间"), nullptr),
                  cellText(QStringLiteral("灵敏度"), nullptr), cellText(QStringLiteral("操作"), nullptr)},
                 m_table));
    col->addWidget(m_table);
    col->addStretch(1);
    scroll->setWidget(content);

    // The table follows the hub's list and not the query itself, so a list read by the delete
    // coroutine refreshes it too.
    if (auto *hub = QLXData::to())
        ever(hub->calibrationRecords, this, [this] { rebuildTable(); });
    rebuildTable();
    // The deletes wait for the one that is out; the list still refreshes.
    qlxBusyWhileOut(m_batchDelete, m_device, QLXCommand::deleteCalibration);
}

bool QLXCalibrationPage::isDeleting() const
{
    // The lock belongs to the device object and not to the page, so a hold taken elsewhere for the
    // same meter counts as well.
    return m_device && m_device->commandsOut.locked();
}

QLXCalibrationPage::~QLXCalibrationPage()
{
    // A reply still on its way was for this page only.
    if (auto *hub = QLXData::to())
        ++hub->calibrationQueries;
}

QLXDevice *QLXCalibrationPage::device() const
{
    return m_device;
}

QLXHttpDevice *QLXCalibrationPage::http()
{
    auto *net = QLXNetworkController::to();
    return net ? net->httpDevice.get() : nullptr;
}

std::vector<QLXCalibrationPage::RecordPtr> QLXCalibrationPage::shownRecords() const
{
    auto *hub = QLXData::to();
    // The hub keeps the records of the meter asked last; another meter's
    // records are never shown (nor deleted) here.
    if (!hub || !m_device || hub->calibrationDevice.data() != m_device.data())
        return {};
    // Returned as a copy, so a caller can go on looping over it even if the hub's list is replaced
    // meanwhile.
    return hub->calibrationRecords.items();
}

TriStateCheckbox *QLXCalibrationPage::rowCheckBox(QWidget *row)
{
    // Found by the object name set in RowCheckBox. The header box has a different name, so the
    // header row gives null here.
    return row ? row->findChild<TriStateCheckbox *>(QStringLiteral("rowCheckBox")) : nullptr;
}

QWidget *QLXCalibrationPage::rowDeleteLink(QWidget *row)
{
    return row ? row->findChild<QWidget *>(QStringLiteral("deleteLink")) : nullptr;
}

void QLXCalibrationPage::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; they neither reset the header box nor query the meter.
    if (e->spontaneous())
        return;
    m_selectAll.set(TriState::falseState);
    query();
}

void QLXCalibrationPage::query()
{
    // Nothing waits for the result here. Without a network controller or a meter no query is sent
    // and the table stays as it is.
    if (auto *client = http(); client && m_device)
        client->queryCalibrationRecords(m_device);
}

void QLXCalibrationPage::refresh()
{
    m_selectAll.set(TriState::falseState);
    query();
    update();
}

void QLXCalibrationPage::rebuildTable()
{
    for (QWidget *row : m_rowWidgets) {
        // Deletion is deferred, so the row leaves the layout and is hidden at once; otherwise old
        // and new rows would be visible together until the event loop deletes them. The heading
        // row is not in this list and stays.
        m_tableRows->removeWidget(row);
        row->hide();
        row->deleteLater(); // a row's own click may have led here
    }
    m_rowWidgets.clear();
    const auto records = shownRecords();
    for (size_t i = 0; i < records.size(); ++i) {
        // The callbacks below hold this shared pointer, so the record outlives its removal from
        // the hub's list for as long as the row exists.
        const RecordPtr record = records[i];
        auto *box = new RowCheckBox(
            record, std::make_unique<Observable<TriState>>(), [this] { recomputeSelectAll(); }, nullptr);
        auto *when = plainCellText(record->dateTime, nullptr);
        auto *value = plainCellText(
            QLXFunctions::formatFixed1(record->sensitivity) + QStringLiteral(" mV/Pa"), nullptr);
        auto *link = new DeleteLink([this, record] { deleteRecord(record); }, nullptr);
        // Counting from 0, rows 1, 3, 5 and so on get the shade and the others stay white.
        QWidget *row =
            tableRow(i % 2 ? kOddRowFill : QColor(Qt::transparent), {box, when, value, link}, m_table);
        m_tableRows->addWidget(row);
        m_rowWidgets << row;
        // Registered for each new link, because the links of the previous rows go away with those
        // rows.
        qlxBusyWhileOut(link, m_device, QLXCommand::deleteCalibration);
    }
    // A new list may carry other marks or be empty, so the header box is derived again.
    recomputeSelectAll();
}

void QLXCalibrationPage::recomputeSelectAll()
{
    const auto records = shownRecords();
    int selected = 0;
    // Each mark adds 0 or 1. Of 3 records, none ticked clears the header box, 3 tick it, and 1 or
    // 2 give the mixed state.
    for (const auto &r : records)
        selected += r->isSelected.value();
    // Emptiness is tested first, since 0 selected of 0 records would otherwise also count as all
    // selected.
    if (records.empty() || selected == 0)
        m_selectAll.set(TriState::falseState);
    else if (selected == int(records.size()))
        m_selectAll.set(TriState::trueState);
    else
        m_selectAll.set(TriState::nullState);
}

void QLXCalibrationPage::onHeaderChanged(bool checked)
{
    for (const auto &r : shownRecords())
        r->isSelected.set(checked);
    // An empty list stays unticked.
    recomputeSelectAll();
}

bool QLXCalibrationPage::isConnected() const
{
    return m_device && m_device->connectStatus.value() == QLXDeviceConnectStatus::connected;
}

void QLXCalibrationPage::batchDelete()
{
    // The ids are collected before the dialog opens, so the delete covers what was ticked at the
    // click, even if marks or the list change while the question is shown.
    QList<int> ids;
    for (const auto &r : shownRecords())
        if (r->isSelected.value())
            ids << r->id;
    // Nothing ticked, or a command still out, ends without a message; only a missing connection is
    // reported.
    if (ids.isEmpty() || isDeleting())
        return;
    if (!isConnected()) {
        QLXFunctions::showToast(QStringLiteral("设备未连接"));
        return;
    }
    // The returned task is not awaited, so this function returns while the dialog is still open.
    confirmAndDelete(ids, QStringLiteral("删除校准记录"), QStringLiteral("是否批量删除校准历史记录?"));
}

void QLXCalibrationPage::deleteRecord(const RecordPtr &record)
{
    // The link is disabled while a delete is out; this test also covers a hold that the link does
    // not show.
    if (!record || isDeleting())
        return;
    if (!isConnected()) {
        QLXFunctions::showToast(QStringLiteral("设备未连接"));
        return;
    }
    confirmAndDelete({record->id}, QStringLiteral("校准记录"), QStringLiteral("是否删除校准历史记录?"));
}

// Runs the whole delete from question to result message. The arguments are taken by value because
// callers return at the first suspension, and references to their locals would then dangle.
// Declining the question, a lost connection or an empty hold each end it before anything is sent.
QCoro::Task<void> QLXCalibrationPage::confirmAndDelete(QList<int> ids, QString title, QString message)
{
    // The page can be closed and the meter removed during each co_await below. The local device
    // pointer also lets the delete finish without reading a member of a page that has gone.
    QPointer<QLXCalibrationPage> self(this);
    QPointer<QLXDevice> device = m_device;
    const QString confirmText = QStringLiteral("确认删除");
    const bool yes = co_await QLXToastUtil::askConfirm(confirmMessage(message), confirmText, title);
    if (!yes)
        co_return;
    // The callers' check is from before the dialog; the connection may have dropped while the
    // question was open.
    if (!device || device->connectStatus.value() != QLXDeviceConnectStatus::connected) {
        QLXFunctions::showToast(QStringLiteral("设备未连接"));
        co_return;
    }
    // A second dialog confirmed while a command of the meter is out sends nothing.
    const QLXCommandsOut::Hold hold =
        qlxcommand::begin(device, QLXCommand::deleteCalibration);
    // A hold that was obtained stays in the coroutine until its end, so it spans the delete as
    // well as the reading that follows.
    if (hold.isEmpty())
        co_return;
    // True only when the hub's list belongs to this meter and none of the ids is left in it. For
    // ids 4 and 7, a list of 4 and 9 gives false, and a list of 9 alone or an empty one gives
    // true. Another meter's list gives false, so it cannot pass for a successful delete.
    auto gone = [device, ids] {
        auto *hub = QLXData::to();
        return hub && device && hub->calibrationDevice.data() == device.data() &&
               std::none_of(hub->calibrationRecords.begin(), hub->calibrationRecords.end(),
                            [&ids](const RecordPtr &r) { return r && ids.contains(r->id); });
    };
    // This object must live until send() has finished: the read-back is itself a coroutine, and
    // its captured values are stored in the lambda held here.
    QLXCommandRequest request;
    request.operation = "deletecalibrationitem";
    request.send = [device, ids](QLXHttpDevice &client) { return client.postDeleteCalibration(device, ids); };
    // The meter may have deleted them: the list read again tells.
    request.readBack = [device, gone](QLXHttpDevice &client) -> QCoro::Task<bool> {
        // The order matters: a failed query ends the test, so the list from before the delete is
        // not judged as if it were new.
        co_return device && co_await client.queryCalibrationRecords(device) && gone();
    };
    const QLXCommandResult result = co_await qlxcommand::send(device, request);
    // Read again whatever the delete gave, so the table shows what the meter holds.
    if (auto *client = http(); client && device && !result.readBack)
        co_await client->queryCalibrationRecords(device);
    // Only the page's own state depends on the page; the result message below is shown even when
    // it has been closed.
    if (self) {
        self->recomputeSelectAll();
        self->update();
    }
    QLXCommandTexts texts;
    texts.done = QStringLiteral("删除成功");
    // An unknown outcome has a text of its own, so the user is sent to look at the meter and is
    // not told that the delete failed.
    texts.unknown = QStringLiteral("删除结果未知，请检查设备");
    texts.failed = [](const QLXCommandResult &) { return QStringLiteral("删除失败"); };
    qlxcommand::tell(result, texts);
}
