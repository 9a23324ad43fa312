#include "pages/common/qlx_history_page.h"

#include "cfg/devices/qlx_device_node.h"
#include "data/qlx_data.h"
#include "data/qlx_device.h"
#include "data/qlx_history_data.h"
#include "data/qlx_sd_data.h"
#include "network_device/qlx_http_device.h"
#include "network_device/qlx_meter_command.h"
#include "network_device/qlx_network_controller.h"
#include "pages/common/qlx_history_data_view.h"
#include "pages/qlx_busy_control.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/custom_toast/qlx_toast_util.h"
#include "utils/qlx_functions.h"
#include "utils/widgets/qlx_style.h"
#include "utils/widgets/qlx_text.h"
#include "utils/widgets/qlx_tooltip.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// A line of data (a meter's name, a file name): shown as it stands, never
// looked up as a translation key, cut with an ellipsis when too long.
class DataLine : public QWidget
{
public:
    DataLine(QString text, const QLXTextStyle &style, QWidget *parent)
        : QWidget(parent), m_text(std::move(text))
    {
        m_color = style.color;
        setFont(style.font());
        setFixedHeight(int(std::ceil(style.pixelSize * style.lineHeight)));
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    QString text() const { return m_text; }
    QString shownText() const { return fontMetrics().elidedText(m_text, Qt::ElideRight, width()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(m_color);
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
    }

private:
    QString m_text;
    QColor m_color;
};

QLXHttpDevice *http()
{
    auto *nc = QLXNetworkController::to();
    return nc ? nc->httpDevice.get() : nullptr;
}

// What a delete of the record of `node` is known by among the meter's commands.
QString deleteTarget(const QLXDeviceNode &node, QLXAppType app)
{
    return node.sdData ? qlxapp::deviceName(app) + QLatin1Char('/') + node.sdData->name : QString();
}

// The record the tree shows now for `node` (the same meter, app folder and
// name), or none: a list read since may have rebuilt the tree.
std::shared_ptr<QLXDeviceNode> recordInTree(const QLXData &hub, const QLXDeviceNode &node)
{
    for (const auto &root : hub.deviceNodes.items()) {
        if (!root)
            continue;
        for (const auto &branch : root->children)
            if (branch->viewType == QLXRealViewType::history)
                for (const auto &folder : branch->children)
                    for (const auto &record : folder->children)
                        if (record->isSameNode(node))
                            return record;
    }
    return nullptr;
}

bool listed(const QLXDevice &device, QLXAppType app, const QString &name)
{
    const auto &records = device.getAppSdData(app);
    return std::any_of(records.begin(), records.end(), [&name](const auto &r) { return r && r->name == name; });
}

QWidget *confirmMessage()
{
    auto *holder = new QWidget();
    auto *h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    auto *text = new QLXText(QStringLiteral("是否删除历史记录?"), QLXText::textStyle18w400(Qt::black),
                             Qt::AlignLeft | Qt::AlignVCenter);
    text->setWordWrap(true);
    text->setFixedWidth(340);
    h->addWidget(text, 0, Qt::AlignCenter);
    return holder;
}
} // namespace

QLXHistoryPage::QLXHistoryPage(const QLXHistoryPageArgs &args, QWidget *parent)
    : QWidget(parent), m_data(std::dynamic_pointer_cast<QLXHistoryData>(args.data)),
      m_historyCfg(args.historyCfg), m_appType(args.appType), m_title(args.title),
      m_deviceNode(args.deviceNode)
{
    Q_ASSERT(m_data);
    setObjectName(QStringLiteral("historyPage"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(_titleWidget());
    if (m_data->holdsNoData()) {
        // Info lines only: without a word the empty chart below would look broken.
        auto *notice = new QLXText(QStringLiteral("该记录没有数据"),
                                   QLXText::textStyle16w400(qlxstyle::black70), Qt::AlignCenter, this);
        notice->setObjectName(QStringLiteral("noDataNotice"));
        notice->setFixedHeight(40);
        col->addWidget(notice);
    }
    m_dataView = new QLXHistoryDataView(m_data, args.chartContainer, args.onAddChart, args.table,
                                        args.tableHeight, this);
    col->addWidget(m_dataView, 1);
}

QLXHistoryPage *QLXHistoryPage::create(const QLXHistoryPageArgs &args)
{
    if (!std::dynamic_pointer_cast<QLXHistoryData>(args.data))
        return nullptr;
    return new QLXHistoryPage(args);
}

QWidget *QLXHistoryPage::_titleWidget()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("historyTitleBar"));
    bar->setFixedHeight(60);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(16);

    auto *names = new QWidget(bar);
    auto *lines = new QVBoxLayout(names);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    lines->addStretch(1);
    const QString first =
        QLXFunctions::visibleText(m_title + QStringLiteral(" (") + m_data->sn + QStringLiteral(")"));
    auto *titleLine = new DataLine(first, QLXText::textStyle20w400(), names);
    titleLine->setObjectName(QStringLiteral("historyTitle"));
    titleLine->setToolTip(first);
    lines->addWidget(titleLine);
    QLXTextStyle small = QLXText::textStyle14w400(qlxstyle::black70);
    auto *nameLine = new DataLine(QLXFunctions::visibleText(m_data->shortName()), small, names);
    nameLine->setObjectName(QStringLiteral("historyShortName"));
    lines->addWidget(nameLine);
    lines->addStretch(1);
    row->addWidget(names, 1);

    QPointer<QLXHistoryPage> self(this);
    auto reportOpts = QLXElevatedButton::primary(QStringLiteral("导出报告"), [self] {
        if (self)
            self->onExportReport();
    });
    reportOpts.width = 140; // room for the English labels
    auto *report = new QLXElevatedButton(reportOpts, bar);
    report->setObjectName(QStringLiteral("exportReportButton"));
    row->addWidget(report);

    if (m_deviceNode) {
        auto delOpts = QLXElevatedButton::secondary(QStringLiteral("删除记录"), [self] {
            if (self)
                self->confirmDelete();
        });
        delOpts.width = 140;
        auto *del = new QLXElevatedButton(delOpts, bar);
        del->setObjectName(QStringLiteral("deleteRecordButton"));
        row->addWidget(del);
        // Also while a delete sent from an earlier page of the record is out.
        qlxBusyWhileOut(del, m_deviceNode->device, QLXCommand::deleteRecord,
                        deleteTarget(*m_deviceNode, m_appType));
    }
    return bar;
}

void QLXHistoryPage::confirmDelete()
{
    auto node = m_deviceNode;
    const QLXAppType app = m_appType;
    if (node && node->device && node->device->commandsOut.locked())
        return;
    QLXToastUtil::smallConfirmCancelWidget([](QLXToastUtil::Close close) { close(); }, confirmMessage(),
                                           [node, app](QLXToastUtil::Close close) {
                                               close();
                                               deleteRecord(node, app);
                                           },
                                           QStringLiteral("确认删除"), QStringLiteral("删除历史记录"));
}

QCoro::Task<> QLXHistoryPage::deleteRecord(std::shared_ptr<QLXDeviceNode> node, QLXAppType app)
{
    if (!node || !node->sdData)
        co_return;
    const QList<int> ids{node->sdData->id};
    const QString name = node->sdData->name;
    const QString appName = qlxapp::deviceName(app);
    QPointer<QLXDevice> device = node->device;
    if (!device)
        co_return;
    // One command of the meter at a time: a second delete would be refused
    // for a record the first deleted. Its confirmation takes the second tap
    // of a double-click, so it needs no settle time.
    const QLXCommandsOut::Hold hold = qlxcommand::begin(device, QLXCommand::deleteRecord, deleteTarget(*node, app));
    if (hold.isEmpty())
        co_return;
    QLXCommandRequest request;
    request.operation = "deletehistoryitem";
    request.send = [device, appName, ids, name](QLXHttpDevice &client) {
        return client.postDeleteHistory(device, appName, ids, {name});
    };
    // The list read again tells: a record still listed (or a list that did
    // not come) keeps its node, one gone is deleted.
    request.readBack = [device, app, name](QLXHttpDevice &client) -> QCoro::Task<bool> {
        if (device)
            co_await client.queryAppSDData(device, app);
        co_return device && !listed(*device, app, name);
    };
    QLXCommandResult result = co_await qlxcommand::send(device, request);
    // A record the meter no longer has may be one that an earlier delete of
    // ours removed without an answer: the list tells, as after no answer.
    if (result.outcome == QLXCommandOutcome::refused && result.refusal == QLatin1String("file not exist")) {
        result.outcome = QLXCommandOutcome::unknown;
        result.readBack = true;
        if (auto *client = http(); client && co_await request.readBack(*client))
            result.outcome = QLXCommandOutcome::done;
    }
    const bool deleted = result.done();
    if (!deleted && result.outcome != QLXCommandOutcome::unknown) {
        QLXFunctions::showToast(QStringLiteral("删除失败"));
        co_return;
    }
    if (auto *client = http(); client && device && !result.readBack)
        co_await client->queryAppSDData(device, app);
    // The hub opens the following record, which replaces this page, while
    // the user is still on the deleted one (in whichever rebuild of the tree);
    // once elsewhere, the answer only rebuilds the folder and takes them
    // nowhere. The following record is the one after it in the tree as it
    // stands now.
    if (auto *hub = QLXData::to(); hub && device) {
        const auto selected = hub->selectedNode.value();
        if (selected && selected->isSameNode(*node)) {
            const auto now = recordInTree(*hub, *node);
            const auto next = (now ? now : node)->nextBrotherNode();
            hub->updateDeviceAppHistoryNodes(device, app, deleted ? (next ? next->text : QString()) : name);
        } else {
            hub->updateDeviceAppHistoryNodesWithNoSelected(device, app);
        }
    }
    QLXFunctions::showToast(deleted ? QStringLiteral("删除成功") : QStringLiteral("删除结果未知，请检查设备"));
}
