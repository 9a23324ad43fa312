#include "pages/qlx_real_page.h"

#include "data/qlx_device.h"
#include "network_device/qlx_meter_command.h"
#include "network_device/qlx_network_controller.h"
#include "pages/qlx_busy_control.h"
#include "pages/qlx_meter_app_scope.h"
#include "pages/qlx_real_data_views.h"
#include "pages/testmode/qlx_testmode_setting.h"
#include "platform/registry.h"
#include "platform/signal_wait.h"
#include "platform/ui/qlx_assets.h"
#include "report/qlx_report_data.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/custom_toast/qlx_toast_util.h"
#include "utils/qlx_functions.h"
#include "utils/widgets/qlx_select_box.h"
#include "utils/widgets/qlx_style.h"
#include "utils/widgets/qlx_text.h"
#include "utils/widgets/qlx_tooltip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <memory>

namespace {
const QColor kIdleGrey = QColor::fromRgba(0xFF9E9E9E);
const QColor kActiveBlue = QColor::fromRgba(0xFF2196F3);
constexpr int kTitleHeight = 60;
// Too narrow for one row (English at the smallest window): the name and the
// sensitivity above, the app selector and the status below.
constexpr int kTwoRowsHeight = 100;
constexpr int kTitleMargin = 20;
constexpr int kTitleSpacing = 16;
constexpr int kLeastNameWidth = 160;
constexpr int kRunButtonSize = 24;
constexpr int kRunButtonGap = 8;
// Two buttons and a busy sign of their size: the status beside them stays put.
constexpr int kRunControlWidth = 3 * kRunButtonSize + 2 * kRunButtonGap;
// Long enough to read what the meter did.
constexpr int kRaceToastMs = 5000;

QLXHttpDevice *httpClient()
{
    auto *net = QLXNetworkController::to();
    return net ? net->httpDevice.get() : nullptr;
}

// The title bar lays its parts out in one row when they fit beside the
// name's least width, else in two. Widths of the parts are fixed by what
// they may show, not by what they show now, so a change of status moves
// nothing.
class TitleBar : public QWidget
{
public:
    explicit TitleBar(QWidget *parent) : QWidget(parent)
    {
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(kTitleMargin, 0, kTitleMargin, 0);
        col->setSpacing(0);
        m_top = new QHBoxLayout();
        m_top->setSpacing(kTitleSpacing);
        m_bottom = new QHBoxLayout();
        m_bottom->setSpacing(kTitleSpacing);
        col->addLayout(m_top, 1);
        col->addLayout(m_bottom);
    }

    // `tail` ends the single row (its separator first); in two rows it
    // stands right of the name, without the separator.
    void setParts(QWidget *name, QList<QWidget *> middle, QWidget *tailSeparator, QWidget *tail)
    {
        m_name = name;
        m_middle = std::move(middle);
        m_tailSeparator = tailSeparator;
        m_tail = tail;
        place(false); // until it is laid out
    }
    bool twoRows() const { return m_twoRows; }
    // Any width: too narrow for one row, it takes two, and never holds the
    // page wider than the window.
    QSize minimumSizeHint() const override { return QSize(0, QWidget::minimumSizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
    }
    void resizeEvent(QResizeEvent *e) override
    {
        QWidget::resizeEvent(e);
        arrange();
    }
    bool event(QEvent *e) override
    {
        const bool done = QWidget::event(e);
        if (e->type() == QEvent::LayoutRequest)
            arrange();
        return done;
    }

private:
    int oneRowWidth() const
    {
        int w = 2 * kTitleMargin + kLeastNameWidth;
        for (QWidget *part : m_middle)
            w += kTitleSpacing + part->sizeHint().width();
        return w + 2 * kTitleSpacing + m_tailSeparator->sizeHint().width() + m_tail->sizeHint().width();
    }
    static void empty(QHBoxLayout *row)
    {
        while (QLayoutItem *item = row->takeAt(0))
            delete item; // the widgets stay
    }
    void arrange()
    {
        if (m_name && (width() < oneRowWidth()) != m_twoRows)
            place(!m_twoRows);
    }
    void place(bool two)
    {
        m_twoRows = two;
        empty(m_top);
        empty(m_bottom);
        m_top->addWidget(m_name, 1);
        if (!two) {
            for (QWidget *part : m_middle)
                m_top->addWidget(part, 0, Qt::AlignVCenter);
            m_top->addWidget(m_tailSeparator, 0, Qt::AlignVCenter);
        } else {
            for (QWidget *part : m_middle)
                m_bottom->addWidget(part, 0, Qt::AlignVCenter);
            m_bottom->addStretch(1);
        }
        m_top->addWidget(m_tail, 0, Qt::AlignVCenter);
        m_tailSeparator->setVisible(!two);
        m_bottom->setContentsMargins(0, 0, 0, two ? 12 : 0);
        setFixedHeight(two ? kTwoRowsHeight : kTitleHeight);
    }

    QHBoxLayout *m_top = nullptr;
    QHBoxLayout *m_bottom = nullptr;
    QWidget *m_name = nullptr;
    QList<QWidget *> m_middle;
    QWidget *m_tailSeparator = nullptr;
    QWidget *m_tail = nullptr;
    bool m_twoRows = false;
};

// The status text, as wide as the widest it can read in the language shown.
class StatusText : public QLXText
{
public:
    using QLXText::QLXText;
    void setAllTexts(QStringList texts)
    {
        m_all = std::move(texts);
        updateGeometry();
    }
    QSize sizeHint() const override
    {
        QSize s = QLXText::sizeHint();
        const QFontMetrics fm(font());
        for (const QString &t : m_all)
            s.setWidth(std::max(s.width(), fm.horizontalAdvance(t) + 2));
        return s;
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    QStringList m_all;
};

QString statusText(QLXDeviceStatus status, QLXTestMode mode)
{
    return QStringLiteral("%1(%2)").arg(trKey(qlxdevice::viewName(status)), trKey(qlxdevice::viewName(mode)));
}

QWidget *separator(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedSize(1, 24);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, qlxstyle::black10);
    line->setPalette(pal);
    return line;
}

QWidget *confirmMessage(const QString &key)
{
    auto *holder = new QWidget();
    auto *h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    auto *text = new QLXText(key, QLXText::textStyle18w400(Qt::black), Qt::AlignCenter);
    text->setWordWrap(true);
    text->setFixedWidth(340);
    h->addWidget(text, 0, Qt::AlignCenter);
    return holder;
}

struct Answer
{
    bool given = false;
    bool value = false;
    ObservableNotifier notifier;
    void give(bool v)
    {
        if (given)
            return;
        given = true;
        value = v;
        notifier.notify();
    }
};

// A run command: the outcome of the meter's reply or, when that cannot be
// trusted, of its status read again.
QLXCommandRequest runRequest(QPointer<QLXDevice> device, QLXDeviceStatus target)
{
    QLXCommandRequest r;
    r.operation = "state";
    r.send = [device, target](QLXHttpDevice &http) { return http.postState(device, target); };
    r.readBack = [device, target](QLXHttpDevice &http) -> QCoro::Task<bool> {
        if (!device || !co_await http.queryDeviceStatus(device) || !device)
            co_return false;
        const QLXDeviceStatus now = device->deviceStatus.value();
        // A resumed test runs again.
        co_return now == target || (target == QLXDeviceStatus::resume && now == QLXDeviceStatus::running);
    };
    return r;
}

// Nothing when it was done: the buttons follow the status the stream reports.
QLXCommandTexts runTexts(bool isStart)
{
    QLXCommandTexts t;
    t.unknown = QStringLiteral("控制结果未知，请检查设备");
    t.failed = [isStart](const QLXCommandResult &r) {
        // A refusal gives the meter's text, a time-out its own.
        const QString why = r.refusal.isEmpty() ? r.failure : QLXHttpDevice::getError(r.refusal);
        if (why.isEmpty())
            return QStringLiteral("控制App失败");
        if (isStart)
            return QLXFunctions::withReason(QStringLiteral("控制App失败"), why);
        return why;
    };
    return t;
}

// "确定" of the switch dialog: stop the test, then close and accept. A test
// that did not stop must not lose its app under it: a refused stop is shown
// like the stop button's and refuses the switch, and so does one whose
// outcome stays unknown. A meter that left the app meanwhile is not switched
// either: the dialog went with that app. Nor is one that started a new test
// while the stop was on its way: the stop may have ended that test instead,
// which the user is told, with the status read again. The switch's lock,
// taken at the pick, covers all of it.
QCoro::Task<void> stopThenAccept(QLXMeterAppScope scope, QLXToastUtil::Close close,
                                 std::function<void(bool)> give, std::function<bool()> newTestSeen)
{
    QLXCommandResult stop;
    if (QPointer<QLXDevice> device = scope.device())
        stop = co_await qlxcommand::send(device, runRequest(device, QLXDeviceStatus::idle));
    const bool stopped = stop.done();
    if (stopped && newTestSeen()) {
        give(false);
        close();
        QLXFunctions::showToast(QStringLiteral("设备开始了新的测试：已停止测试，未切换APP"), kRaceToastMs);
        if (auto *http = httpClient(); http && scope.device())
            co_await http->queryDeviceStatus(scope.device());
        co_return;
    }
    if (!stopped)
        qlxcommand::tell(stop, runTexts(false));
    give(stopped && scope.holds());
    close();
}

// The app switch; the selector shows the meter's app all along and follows
// the stream (or the read-back) when the meter switched.
QCoro::Task<void> switchTo(QPointer<QLXDevice> device, QLXAppType app, QLXCommandsOut::Hold hold)
{
    QLXCommandRequest r;
    r.operation = "changeApp";
    r.send = [device, app](QLXHttpDevice &http) { return http.postChangeApp(device, app); };
    r.statusSays = true;
    r.unknownBeforeReadBack = QStringLiteral("切换结果未知，请检查设备");
    r.readBack = [device, app](QLXHttpDevice &http) -> QCoro::Task<bool> {
        co_return device && co_await http.queryDeviceStatus(device) && device && device->appType.value() == app;
    };
    const QLXCommandResult result = co_await qlxcommand::send(device, std::move(r));
    QLXCommandTexts t;
    t.failed = [](const QLXCommandResult &) { return QStringLiteral("切换App失败"); };
    qlxcommand::tell(result, t);
    Q_UNUSED(hold); // held until the outcome was told
}
} // namespace

QLXRealPage::QLXRealPage(QLXDevice *device, QWidget *parent) : QWidget(parent), m_device(device)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    buildTitle();
    rebuildRealDataView();
    if (!m_device)
        return;
    ever(m_device->appType, this, [this] {
        // A new selector under the pointer, as new run buttons are.
        m_device->commandsOut.touch();
        rebuildSelector();
        rebuildStatus();
        rebuildRealDataView();
    });
    ever(m_device->deviceStatus, this, [this] { rebuildStatus(); });
    for (QLXAppType app : kAllAppTypes)
        ever(m_device->dataOf(app)->testMode, this, [this] { rebuildStatus(); });
    ever(m_device->sensitivity, this, [this] { rebuildSensitivity(); });
    qlxBusyWhileOut(m_runControlWidget, m_device, QLXCommand::runControl);
    // The status text is composed of translations, so it follows the language by hand.
    ever(Registry::locale(), this, [this] { rebuildStatus(); });
}

QLXRealPage::~QLXRealPage() = default;

QLXDevice *QLXRealPage::device() const
{
    return m_device.data();
}

QList<QLXRealPage::RunButton> QLXRealPage::runButtons(QLXDeviceStatus status, QLXTestMode mode)
{
    const bool byHand = mode == QLXTestMode::manual || mode == QLXTestMode::auto_;
    switch (status) {
    case QLXDeviceStatus::idle:
        if (byHand)
            return {RunButton::testModeSettings, RunButton::start};
        return {RunButton::testModeSettings};
    case QLXDeviceStatus::running:
        if (byHand)
            return {RunButton::pause, RunButton::stop};
        return {RunButton::stop};
    case QLXDeviceStatus::pause:
        return {RunButton::resume, RunButton::stop};
    case QLXDeviceStatus::resume:
        break;
    }
    return {};
}

void QLXRealPage::buildTitle()
{
    auto *bar = new TitleBar(this);
    m_titleWidget = bar;
    m_titleWidget->setObjectName(QStringLiteral("realPageTitle"));

    // A long name is cut before the SN: the SN tells meters apart.
    const QString snPart =
        m_device ? QLXFunctions::visibleText(QStringLiteral(" (") + m_device->sn + QStringLiteral(")"))
                 : QString();
    const QString title = m_device ? QLXFunctions::visibleText(m_device->name.value()) + snPart : QString();
    m_titleText = new QLXText(title, QLXText::textStyle18w400(Qt::black), Qt::AlignLeft | Qt::AlignVCenter,
                              m_titleWidget);
    m_titleText->setElide(true);
    m_titleText->setElideKeepingEnd(int(snPart.size()));
    m_titleText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QLXTooltip::attach(m_titleText, [title] { return title; });

    auto *selector = new QWidget(m_titleWidget);
    m_selectorSlot = new QHBoxLayout(selector);
    m_selectorSlot->setContentsMargins(0, 0, 0, 0);

    auto *status = new QWidget(m_titleWidget);
    status->setObjectName(QStringLiteral("statusGroup"));
    auto *sr = new QHBoxLayout(status);
    sr->setContentsMargins(0, 0, 0, 0);
    sr->setSpacing(8);
    m_statusIcon = new QLabel(status);
    m_statusIcon->setFixedSize(12, 12);
    sr->addWidget(m_statusIcon);
    m_deviceStatusWidget = new StatusText(QString(), QLXText::textStyle14w400(Qt::black),
                                          Qt::AlignLeft | Qt::AlignVCenter, status);
    sr->addWidget(m_deviceStatusWidget);
    m_runControlWidget = new QWidget(status);
    m_runControlWidget->setObjectName(QStringLiteral("runControl"));
    m_runControlWidget->setFixedSize(kRunControlWidth, kRunButtonSize);
    auto *rr = new QHBoxLayout(m_runControlWidget);
    rr->setContentsMargins(0, 0, 0, 0);
    rr->setSpacing(kRunButtonGap);
    rr->addStretch(1);
    sr->addWidget(m_runControlWidget);

    auto *sens = new QWidget(m_titleWidget);
    auto *sensRow = new QHBoxLayout(sens);
    sensRow->setContentsMargins(0, 0, 0, 0);
    sensRow->setSpacing(0);
    sensRow->addWidget(new QLXText(QStringLiteral("灵敏度"), QLXText::textStyle14w400(Qt::black),
                                   Qt::AlignLeft | Qt::AlignVCenter, sens));
    m_sensitivityValue =
        new QLXText(QString(), QLXText::textStyle14w400(Qt::black), Qt::AlignLeft | Qt::AlignVCenter, sens);
    m_sensitivityValue->setObjectName(QStringLiteral("sensitivityValue"));
    sensRow->addWidget(m_sensitivityValue);

    bar->setParts(m_titleText, {selector, separator(m_titleWidget), status}, separator(m_titleWidget), sens);
    m_column->addWidget(m_titleWidget);
    rebuildSelector();
    rebuildStatus();
    rebuildSensitivity();
}

void QLXRealPage::rebuildSelector()
{
    if (m_appSelect) {
        // Deferred: the box may be the one whose pick is being handled.
        m_appSelect->hide();
        m_appSelect->deleteLater();
        m_appSelect = nullptr;
    }
    QLXSelectBoxOptions o;
    o.width = 140;
    o.height = 36;
    for (QLXAppType app : kAllAppTypes)
        o.items << qlxapp::viewName(app);
    if (m_device)
        o.value = qlxapp::viewName(m_device->appType.value());
    o.showTooltip = false;
    o.showClear = false;
    o.enabled = true;
    o.fitItems = true; // "1/1Octave" whole in English
    o.onWillChange = [this](int index, QString) { return willChangeApp(index); };
    m_appSelect = new QLXSelectBox(o, m_titleWidget);
    m_appSelect->setObjectName(QStringLiteral("appSelectBox"));
    m_selectorSlot->addWidget(m_appSelect);
    qlxBusyWhileOut(m_appSelect, m_device, QLXCommand::appSwitch);
}

void QLXRealPage::rebuildStatus()
{
    if (!m_device)
        return;
    const QLXDeviceStatus status = m_device->deviceStatus.value();
    const QLXTestMode mode = m_device->getCurData()->testMode.value();

    m_statusColor = status == QLXDeviceStatus::idle ? kIdleGrey : kActiveBlue;
    m_statusIcon->setPixmap(QLXAssets::pixmap(QStringLiteral("images/testing.png"), QSize(12, 12),
                                              m_statusColor, devicePixelRatioF()));
    QStringList all;
    for (QLXDeviceStatus s : kAllDeviceStatuses)
        for (QLXTestMode m : kAllTestModes)
            all << statusText(s, m);
    static_cast<StatusText *>(m_deviceStatusWidget)->setAllTexts(all);
    m_deviceStatusWidget->setKey(statusText(status, mode));

    const QList<RunButton> wanted = runButtons(status, mode);
    // New buttons under the pointer: a double-click's second tap on them is
    // still the first tap's.
    if (wanted != m_shownRunButtons)
        m_device->commandsOut.touch();
    const bool paused = status == QLXDeviceStatus::pause;
    auto *row = static_cast<QHBoxLayout *>(m_runControlWidget->layout());
    for (QLXIconButton *b : m_runButtons) {
        row->removeWidget(b);
        b->hide();
        b->deleteLater(); // a button may be inside its own tap
    }
    m_runButtons.clear();
    m_shownRunButtons = wanted;
    for (RunButton w : wanted) {
        QLXIconButton *b = makeRunButton(w, paused);
        row->insertWidget(int(m_runButtons.size()), b); // before the closing stretch
        b->show();
        m_runButtons << b;
    }
}

QLXIconButton *QLXRealPage::makeRunButton(RunButton b, bool paused)
{
    QLXIconButton::Options o;
    o.width = o.height = kRunButtonSize;
    switch (b) {
    case RunButton::testModeSettings:
        o.image = QStringLiteral("images/settings_out.png");
        o.hoverImage = QStringLiteral("images/settings_in.png");
        o.onTap = [this] {
            if (m_device)
                openTestModeSetting(m_device, this);
        };
        break;
    case RunButton::start:
        o.image = QStringLiteral("images/play_out.png");
        o.hoverImage = QStringLiteral("images/play_in.png");
        o.onTap = [this] { sendState(QLXDeviceStatus::running, true); };
        break;
    case RunButton::pause:
        o.image = QStringLiteral("images/pause_out.png");
        o.hoverImage = QStringLiteral("images/pause_in.png");
        o.onTap = [this] { sendState(QLXDeviceStatus::pause, false); };
        break;
    case RunButton::resume:
        o.image = o.hoverImage = QStringLiteral("images/play_out.png");
        o.onTap = [this] { sendState(QLXDeviceStatus::resume, false); };
        break;
    case RunButton::stop:
        o.image = QStringLiteral("images/stop_out.png");
        o.hoverImage = paused ? o.image : QStringLiteral("images/stop_in.png");
        o.onTap = [this] { sendState(QLXDeviceStatus::idle, false); };
        break;
    }
    auto *button = new QLXIconButton(o, m_runControlWidget);
    static const char *names[] = {"testModeSettingsButton", "startButton", "pauseButton", "resumeButton",
                                  "stopButton"};
    button->setObjectName(QString::fromLatin1(names[int(b)]));
    return button;
}

void QLXRealPage::rebuildSensitivity()
{
    const double s = m_device ? m_device->sensitivity.value() : 0.0;
    m_sensitivityValue->setKey(QStringLiteral(": %1 mV/Pa").arg(QLXFunctions::formatFixed1(s)));
}

void QLXRealPage::rebuildRealDataView()
{
    if (m_realDataView) {
        m_realDataView->hide();
        m_realDataView->deleteLater();
        m_realDataView = nullptr;
    }
    if (m_device)
        m_realDataView = createRealDataView(m_device, m_device->appType.value());
    if (!m_realDataView)
        m_realDataView = new QWidget();
    m_realDataView->setParent(this);
    m_column->addWidget(m_realDataView, 1);
    m_realDataView->show();
}

QCoro::Task<void> QLXRealPage::sendState(QLXDeviceStatus target, bool isStart)
{
    QPointer<QLXDevice> device = m_device;
    // Until its outcome is told, and a double-click's second tap after it.
    const QLXCommandsOut::Hold hold =
        qlxcommand::begin(device, QLXCommand::runControl, {}, qlxDoubleClickMs());
    if (hold.isEmpty())
        co_return;
    const QLXCommandResult result = co_await qlxcommand::send(device, runRequest(device, target));
    qlxcommand::tell(result, runTexts(isStart));
}

QCoro::Task<bool> QLXRealPage::willChangeApp(int index)
{
    QPointer<QLXDevice> device = m_device;
    if (!device)
        co_return false;
    if (device->connectStatus.value() != QLXDeviceConnectStatus::connected) {
        QLXFunctions::showToast(QStringLiteral("设备未连接"));
        co_return false;
    }
    if (index < 0 || index >= int(kAllAppTypes.size()) ||
        kAllAppTypes[size_t(index)] == device->appType.value())
        co_return false;
    const QLXAppType app = kAllAppTypes[size_t(index)];
    // From the pick (the stop of a running test included) until the
    // meter's app is known, the meter's other commands wait.
    QLXCommandsOut::Hold hold = qlxcommand::begin(device, QLXCommand::appSwitch, {}, qlxDoubleClickMs());
    if (hold.isEmpty())
        co_return false;
    if (device->deviceStatus.value() != QLXDeviceStatus::idle && !co_await confirmStopAndSwitch()) {
        hold.cancel();
        co_return false;
    }
    if (device)
        switchTo(device, app, std::move(hold));
    // The box keeps showing the meter's app until the meter switched.
    co_return false;
}

QCoro::Task<bool> QLXRealPage::confirmStopAndSwitch()
{
    auto answer = std::make_shared<Answer>();
    std::weak_ptr<Answer> weak = answer;
    std::function<void(bool)> give = [weak](bool v) {
        if (auto a = weak.lock())
            a->give(v);
    };
    QWidget *content = confirmMessage(QStringLiteral("测试中, 请确认是否停止测试并切换APP"));
    // The close icon answers neither button; a dialog gone unanswered refuses,
    // so the selector is never left waiting.
    QObject::connect(content, &QObject::destroyed, [give] { give(false); });
    auto stopping = std::make_shared<bool>(false);
    // While the stop is on its way: whether the meter went from idle into a
    // test, which can only be a new one.
    auto newTest = std::make_shared<bool>(false);
    // The question is about the app and the test shown now; once the meter
    // is elsewhere, "确定" would stop a test the user never saw.
    const QLXMeterAppScope scope(m_device);
    const QLXDeviceStatus shown = m_device ? m_device->deviceStatus.value() : QLXDeviceStatus::idle;
    auto asShown = [scope, shown] { return scope.holds() && scope.device()->deviceStatus.value() == shown; };
    QPointer<QWidget> alive(content); // without an overlay the dialog is gone at once
    const QLXToastUtil::Close close = QLXToastUtil::smallConfirmCancelWidget(
        [give](QLXToastUtil::Close close) {
            give(false);
            close();
        },
        content,
        [give, scope, stopping, newTest, asShown](QLXToastUtil::Close close) {
            if (*stopping)
                return;
            if (!asShown()) {
                give(false);
                close();
                return;
            }
            *stopping = true;
            stopThenAccept(scope, close, give, [newTest] { return *newTest; });
        },
        QStringLiteral("确定"), QStringLiteral("切换测量APP"));
    auto leave = [give, close] {
        give(false);
        close();
    };
    scope.watch(alive, leave);
    if (m_device && alive) {
        // The stop that "确定" sent changes the status too; that one is expected.
        auto last = std::make_shared<QLXDeviceStatus>(shown);
        ever(m_device->deviceStatus, alive, [stopping, newTest, last, scope, asShown, leave] {
            if (!*stopping) {
                if (!asShown())
                    leave();
                return;
            }
            if (!scope.device())
                return;
            const QLXDeviceStatus now = scope.device()->deviceStatus.value();
            if (*last == QLXDeviceStatus::idle && now != QLXDeviceStatus::idle)
                *newTest = true;
            *last = now;
        });
    }
    if (!answer->given)
        co_await awaitSignal(&answer->notifier, &ObservableNotifier::changed);
    co_return answer->value;
}

