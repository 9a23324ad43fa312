/*
 * Lets the user choose a test mode with its settings, sends both to the meter and reads back what
 * it holds. openTestModeSetting() first reads the modes, then opens the panel only if page, meter
 * and app are still as they were. The dialog keeps its edits in observables; a change of mode or
 * of the repeat-forever tick builds the form again from them. confirm() sends the mode first and
 * the settings second. The requests are coroutines, so objects that may vanish during a wait are
 * held weakly and tested again afterwards.
 */
#include "pages/testmode/qlx_testmode_setting.h"

#include "data/qlx_device.h"
#include "network_device/qlx_meter_command.h"
#include "network_device/qlx_network_controller.h"
#include "pages/qlx_asked_from.h"
#include "pages/qlx_busy_control.h"
#include "pages/qlx_meter_app_scope.h"
#include "platform/ui/qlx_overlay.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/qlx_functions.h"
#include "utils/qlx_languages.h"
#include "utils/qlx_logger.h"
#include "utils/widgets/qlx_input_boxes.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_select_box.h"
#include "utils/widgets/qlx_style.h"
#include "utils/widgets/qlx_text.h"
#include "utils/widgets/qlx_time_pick_box.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <memory>
#include <optional>

namespace {
// Null when the network controller or its client is missing. Callers fetch it right before use and
// do not keep it across a wait.
QLXHttpDevice *httpClient()
{
    auto *net = QLXNetworkController::to();
    return net ? net->httpDevice.get() : nullptr;
}

// The select box reports only an index, which testModeFromIndex() turns back into a mode, so the
// order here has to agree with that function.
QStringList modeTexts()
{
    QStringList out;
    for (QLXTestMode m : kAllTestModes)
        out << qlxdevice::viewName(m);
    return out;
}

// Long enough to read which app has which mode.
constexpr int kRaceToastMs = 5000;

// Drops the date and writes the format that readTime() parses, so settings and pickers exchange
// times in one form.
QString timeText(const QDateTime &dt)
{
    return dt.time().toString(QLXTestModeSetting::timeFormat());
}

QLXText *hintText(const QString &key, QWidget *parent)
{
    return new QLXText(key, QLXText::textStyle14w400(qlxstyle::black70), Qt::AlignLeft | Qt::AlignVCenter,
                       parent);
}

// What a refused setting shows: the meter's reason when it gave one.
QString refusalText(const QString &msg)
{
    if (msg.isEmpty())
        return QStringLiteral("设置失败");
    // Only "testing" is worded here; other reasons go through getError().
    const QString why =
        msg == QLatin1String("testing") ? QStringLiteral("设备正在测试") : QLXHttpDevice::getError(msg);
    // Both halves are translated separately, because the joined text is made at run time and is no
    // translation key itself.
    return QLXSettingsLanguage::translate(QStringLiteral("设置失败")) + QStringLiteral(": ") +
           QLXSettingsLanguage::translate(why);
}

// Whether the meter holds `mode` for `app` (and, when given, the settings),
// read again.
QCoro::Task<bool> holdsMode(QLXHttpDevice &http, QPointer<QLXDevice> device, QLXAppType app, QLXTestMode mode,
                            std::optional<TestModeCfg> cfg)
{
    // The device is tested on both sides of the wait, as it may be deleted while the request is
    // out. A failed read counts as "not held".
    if (!device || !co_await http.queryTestMode(device) || !device)
        co_return false;
    const QLXBaseData *data = device->dataOf(app);
    if (data->testMode.value() != mode)
        co_return false;
    if (!cfg)
        co_return true;
    const TestModeCfg &now = data->testModeCfg;
    // Fields without a row in the chosen mode are compared too. buildCfg() leaves those as the
    // dialog received them, so they match only while the meter still holds the same values.
    co_return now.intervalTime == cfg->intervalTime && now.lafLimit == cfg->lafLimit &&
        now.startTime == cfg->startTime && now.testRepeatCount == cfg->testRepeatCount &&
        now.testRepeatForeverMode == cfg->testRepeatForeverMode && now.testTime == cfg->testTime;
}

// Both functions copy what they need, since they run after this call has returned. The app is used
// only for the read-back, to pick whose mode is compared.
QLXCommandRequest modeRequest(QPointer<QLXDevice> device, QLXAppType app, QLXTestMode mode)
{
    QLXCommandRequest r;
    r.operation = "changetestmode";
    r.send = [device, mode](QLXHttpDevice &http) { return http.postChangeTestMode(device, mode); };
    r.readBack = [device, app, mode](QLXHttpDevice &http) {
        return holdsMode(http, device, app, mode, std::nullopt);
    };
    return r;
}

// The settings are copied into both functions, so the read-back compares with exactly what was
// sent, whatever is edited in the dialog meanwhile.
QLXCommandRequest cfgRequest(QPointer<QLXDevice> device, QLXAppType app, QLXTestMode mode, TestModeCfg cfg)
{
    QLXCommandRequest r;
    r.operation = "settestcfg";
    r.send = [device, app, cfg](QLXHttpDevice &http) { return http.postTestModeCfg(device, app, cfg); };
    r.readBack = [device, app, mode, cfg](QLXHttpDevice &http) { return holdsMode(http, device, app, mode, cfg); };
    return r;
}

// Reads the meter again and tells which app now has which mode.
QCoro::Task<void> tellModesAfterAppChange(QPointer<QLXDevice> device, QLXAppType asked)
{
    bool read = false;
    // Status first, so that the app named below is current, then the modes. Only the second result
    // counts: without it, or without a client, the user is told that the outcome is unknown.
    if (auto *http = httpClient(); http && device)
        co_await http->queryDeviceStatus(device);
    if (auto *http = httpClient(); http && device)
        read = co_await http->queryTestMode(device);
    if (!device)
        co_return;
    if (!read) {
        QLXFunctions::showToast(QStringLiteral("设置结果未知，请检查设备"));
        co_return;
    }
    auto tr = [](const QString &key) { return QLXSettingsLanguage::translate(key); };
    const QLXAppType now = device->appType.value();
    // %1 stands in the text twice and is filled both times. Passing all four strings in one arg()
    // call also keeps a percent sign inside a translated name from being taken for a placeholder.
    const QString text =
        tr(QStringLiteral("设备已切换到%1：%1的测试模式现为%2，%3的测试模式为%4"))
            .arg(tr(qlxapp::viewName(now)), tr(qlxdevice::viewName(device->dataOf(now)->testMode.value())),
                 tr(qlxapp::viewName(asked)),
                 tr(qlxdevice::viewName(device->dataOf(asked)->testMode.value())));
    QLXFunctions::showToast(text, kRaceToastMs);
}
} // namespace

QLXTestModeSetting::QLXTestModeSetting(double width, double height, std::function<void()> onClose,
                                       std::function<void()> onConfirm, QLXDevice *device, QLXAppType app,
                                       TestModeCfg testModeCfg, QWidget *parent)
    : QWidget(parent), m_width(width), m_height(height), m_onClose(std::move(onClose)),
      m_onConfirm(std::move(onConfirm)), m_device(device), m_app(app), m_cfg(std::move(testModeCfg))
{
    setFixedSize(int(width), int(height));
    // The observables are filled before rebuildForm() is attached to them further down, so these
    // writes build no form; the explicit call there builds the first one.
    if (device)
        chosenMode.set(device->dataOf(app)->testMode.value());
    repeatCount.set(m_cfg.testRepeatCount);
    repeatForever.set(m_cfg.testRepeatForeverMode);
    lafLimit.set(m_cfg.lafLimit);
    dtTestTime.set(readTime(m_cfg.testTime));
    dtTestStartTime.set(readTime(m_cfg.startTime));
    dtTestIntervalTime.set(readTime(m_cfg.intervalTime));

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("testModeBody"));
    // The remaining 56 px go to the footer: for the height of 372 used by openTestModeSetting()
    // the body gets 316. A height below 56 gives 0 instead of a negative size.
    body->setFixedHeight(std::max(0, int(height) - 56));
    auto *bodyCol = new QVBoxLayout(body);
    bodyCol->setContentsMargins(20, 20, 20, 20);
    bodyCol->setSpacing(0);

    QLXSelectBoxOptions so;
    so.width = 280;
    so.height = 36;
    so.items = modeTexts();
    so.value = qlxdevice::viewName(chosenMode.value());
    so.placeholder = QStringLiteral("测试模式");
    so.onChanged = [this](int index, const QString &) {
        // An index that matches no mode leaves the choice as it was.
        if (auto m = qlxdevice::testModeFromIndex(index))
            chosenMode.set(*m);
    };
    m_modeBox = new QLXSelectBox(so, body);
    bodyCol->addWidget(labelled(QStringLiteral("测试模式"), m_modeBox, body));
    bodyCol->addSpacing(12);
    // A layout of its own keeps the form's place between the mode box and the stretch while
    // rebuildForm() swaps the widget in it.
    m_formHolder = new QVBoxLayout();
    m_formHolder->setContentsMargins(0, 0, 0, 0);
    bodyCol->addLayout(m_formHolder);
    bodyCol->addStretch(1);
    col->addWidget(body);

    m_cancel = new QLXElevatedButton(QLXElevatedButton::secondary(QStringLiteral("取消"), [this] {
        // The function is copied before the call, because closing may destroy the dialog, and
        // m_onClose with it, while the function is still running.
        if (auto fn = m_onClose)
            fn();
    }));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_ok = new QLXElevatedButton(QLXElevatedButton::primary(QStringLiteral("确定"), [this] { confirm(); }));
    m_ok->setObjectName(QStringLiteral("okButton"));
    col->addWidget(new QLXDialogFooter({m_cancel, m_ok}, this));
    // Names the same command that confirm() begins, so the two have to stay in agreement.
    qlxBusyWhileOut(m_ok, device, QLXCommand::testMode);

    ever(chosenMode, this, [this] { rebuildForm(); });
    ever(repeatForever, this, [this] { rebuildForm(); });
    rebuildForm();
    // Settings for an app the meter no longer runs would land on the one it runs.
    QLXMeterAppScope(device, app).watch(this, [this] {
        if (auto fn = m_onClose)
            fn();
    });
    // They were asked for in the run state shown: a test the meter starts
    // (or ends) by itself, timed, triggered or automatic, takes that away.
    if (device) {
        QPointer<QLXDevice> guard(device);
        const QLXDeviceStatus shown = device->deviceStatus.value();
        ever(device->deviceStatus, this, [this, guard, shown] {
            // Compared with the state at opening, so a notification that repeats this state does
            // not close the dialog.
            if (guard && guard->deviceStatus.value() != shown)
                if (auto fn = m_onClose)
                    fn();
        });
    }
}

QLXTestModeSetting::~QLXTestModeSetting() = default;

QLXDevice *QLXTestModeSetting::device() const
{
    return m_device;
}

// Turns a stored time into the date-time the pickers work on. The fixed date is only a carrier, as
// timeText() drops it again. Text that does not parse gives the current time as the starting
// point.
QDateTime QLXTestModeSetting::readTime(const QString &text)
{
    const QTime t = QTime::fromString(text, timeFormat());
    if (!t.isValid())
        return QDateTime::currentDateTime();
    return QDateTime(QDate(1970, 1, 1), t);
}

// Takes over the control by making it a child of the row, which is why the time pickers can be
// created without a parent. The fixed caption width of 150 lines the controls up; the
// repeat-forever row, which has no caption, starts with the same 150 as spacing.
QWidget *QLXTestModeSetting::labelled(const QString &label, QWidget *control, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    auto *caption = new QLXText(label, QLXText::textStyle16w400(Qt::black), Qt::AlignCenter, row);
    caption->setFixedSize(150, 40);
    h->addWidget(caption);
    control->setParent(row);
    h->addWidget(control, 0, Qt::AlignVCenter);
    h->addStretch(1);
    return row;
}

// Replaces the form with the rows of the chosen mode: none for manual; duration and start time for
// timing; duration, interval and threshold for trigger; duration, interval, repeat count and the
// forever tick for auto. Values whose row disappears stay in their observables and are back when
// their mode is chosen again.
void QLXTestModeSetting::rebuildForm()
{
    if (m_form) {
        // The tick box that led here may still be handling its click.
        m_formHolder->removeWidget(m_form);
        // Deletion is deferred, so without hiding it the old form would stay visible together with
        // the new one.
        m_form->hide();
        m_form->deleteLater();
    }
    m_form = new QWidget(this);
    m_form->setObjectName(QStringLiteral("testModeForm"));
    auto *rows = new QVBoxLayout(m_form);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    const QLXTestMode mode = chosenMode.value();
    // The picker works on the dialog's own observable, so no callback is needed and the value
    // outlives a form that is swapped out.
    auto timeRow = [&](const QString &label, Observable<QDateTime> *value, const char *name) {
        auto *box = new QLXTimePickBox(value);
        box->setObjectName(QString::fromLatin1(name));
        rows->addWidget(labelled(label, box, m_form));
    };
    if (mode != QLXTestMode::manual)
        timeRow(QStringLiteral("测试时长"), &dtTestTime, "testTimeBox");
    if (mode == QLXTestMode::timing)
        timeRow(QStringLiteral("开始时间"), &dtTestStartTime, "startTimeBox");
    if (mode == QLXTestMode::auto_ || mode == QLXTestMode::trigger)
        timeRow(QStringLiteral("测试间隔"), &dtTestIntervalTime, "intervalTimeBox");

    if (mode == QLXTestMode::auto_) {
        auto *countRow = new QWidget(m_form);
        auto *h = new QHBoxLayout(countRow);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        QLXRowInputIntBox *count = nullptr;
        // The pattern takes one to three digits without a leading zero: 7 and 120 match, 0, 012
        // and 1000 do not. The pointer is still null when the callback is created, so the callback
        // finds the box through its row.
        count = new QLXRowInputIntBox(
            QStringLiteral("重复次数"), QLXText::textStyle16w400(Qt::black), repeatCount.value(),
            repeatForever.value(), {QLXInputFilters::pattern(QStringLiteral("^([1-9]\\d{0,2}|999)$"))},
            [this, countRow](const QString &text) {
                bool ok = false;
                const int v = text.trimmed().toInt(&ok);
                // Text that is no number, such as an emptied field, brings back the count the
                // dialog was opened with, not the one entered last.
                repeatCount.set(ok ? v : m_cfg.testRepeatCount);
                if (auto *box = countRow->findChild<QLXRowInputIntBox *>())
                    if (box->field()->text() != QString::number(repeatCount.value()))
                        box->field()->setText(QString::number(repeatCount.value()));
            },
            countRow);
        count->setObjectName(QStringLiteral("repeatCountBox"));
        // A dropped key (a fourth digit, a letter, a leading 0) is told, not swallowed.
        count->field()->onRefused = [](const QString &) {
            QLXFunctions::showToast(QStringLiteral("请输入1-999之间的重复次数"));
        };
        count->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        h->addWidget(count);
        h->addSpacing(12);
        h->addWidget(hintText(QStringLiteral("(1~999)"), countRow));
        h->addStretch(1);
        rows->addWidget(countRow);

        auto *foreverRow = new QWidget(m_form);
        auto *fh = new QHBoxLayout(foreverRow);
        fh->setContentsMargins(0, 0, 0, 0);
        fh->setSpacing(0);
        fh->addSpacing(150);
        // m_foreverBox only holds the state the tick shows. The value that counts is
        // repeatForever; changing it builds the whole form again, this tick included.
        m_foreverBox.set(repeatForever.value() ? TriState::trueState : TriState::falseState);
        auto *tick = new TriStateCheckbox(
            &m_foreverBox, [this](bool checked) { repeatForever.set(checked); }, foreverRow);
        tick->setObjectName(QStringLiteral("repeatForeverBox"));
        fh->addWidget(tick, 0, Qt::AlignVCenter);
        fh->addSpacing(8);
        fh->addWidget(new QLXText(QStringLiteral("无限重复"), QLXText::textStyle16w400(Qt::black),
                                  Qt::AlignLeft | Qt::AlignVCenter, foreverRow));
        fh->addStretch(1);
        foreverRow->setFixedHeight(40);
        rows->addWidget(foreverRow);
    }

    if (mode == QLXTestMode::trigger) {
        auto *lafRow = new QWidget(m_form);
        auto *h = new QHBoxLayout(lafRow);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        auto *laf = new QLXRowInputNumBox(
            QLXText::textStyle16w400(Qt::black), lafLimit.value(),
            [this, lafRow](const QString &text) {
                // The field shows one decimal: its own text given back
                // unchanged keeps the exact value.
                const auto v = QLXFunctions::parseNumber(text);
                // With 65.04 stored the field shows 65.0: giving back 65.0 keeps 65.04, while 65.1
                // replaces it. Text that is no number changes nothing, and the field returns to
                // the current value. The range is tested only in confirm().
                if (v && text.trimmed() != QLXFunctions::formatFixed1(lafLimit.value()))
                    lafLimit.set(*v);
                if (auto *box = lafRow->findChild<QLXRowInputNumBox *>()) {
                    const QString shown = QLXFunctions::formatFixed1(lafLimit.value());
                    if (box->field()->text() != shown)
                        box->field()->setText(shown);
                }
            },
            lafRow);
        laf->setObjectName(QStringLiteral("lafLimitBox"));
        laf->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        h->addWidget(laf);
        h->addSpacing(12);
        h->addWidget(hintText(QStringLiteral("(20-160dB)"), lafRow));
        h->addStretch(1);
        rows->addWidget(lafRow);
    }
    m_formHolder->addWidget(m_form);
}

// Starts from the settings the dialog was opened with and overwrites only what the chosen mode
// uses. In timing mode, for example, duration and start time are replaced, while interval, repeat
// count and threshold keep their old values.
TestModeCfg QLXTestModeSetting::buildCfg() const
{
    TestModeCfg cfg = m_cfg;
    switch (chosenMode.value()) {
    case QLXTestMode::manual:
        break;
    case QLXTestMode::auto_:
        cfg.testTime = timeText(dtTestTime.value());
        cfg.intervalTime = timeText(dtTestIntervalTime.value());
        cfg.testRepeatCount = repeatCount.value();
        cfg.testRepeatForeverMode = repeatForever.value();
        break;
    case QLXTestMode::timing:
        cfg.testTime = timeText(dtTestTime.value());
        cfg.startTime = timeText(dtTestStartTime.value());
        break;
    case QLXTestMode::trigger:
        cfg.testTime = timeText(dtTestTime.value());
        cfg.intervalTime = timeText(dtTestIntervalTime.value());
        cfg.lafLimit = lafLimit.value();
        break;
    }
    return cfg;
}

// Gives true only when the last request needed was done: the mode alone for manual, otherwise the
// settings that follow it. On a failure that is told to the user, the dialog is not closed from
// here, so the entries can be corrected.
QCoro::Task<bool> QLXTestModeSetting::confirm()
{
    const QLXTestMode mode = chosenMode.value();
    // The input filter covers typing only. A count that came with the settings, for instance 0,
    // can arrive here unedited. With repeat-forever ticked the count is not tested.
    if (mode == QLXTestMode::auto_ && !repeatForever.value() &&
        !(repeatCount.value() >= 1 && repeatCount.value() <= 999)) {
        QLXFunctions::showToast(QStringLiteral("请输入1-999之间的重复次数"));
        co_return false;
    }
    // Written so that NaN is refused too.
    if (mode == QLXTestMode::trigger && !(lafLimit.value() >= 20 && lafLimit.value() <= 160)) {
        QLXFunctions::showToast(QStringLiteral("请输入20-160之间的阈值"));
        co_return false;
    }
    // Everything needed after the waits is copied into locals, because the dialog may be destroyed
    // while a request is out. After the first co_await, members may be reached only through self.
    QPointer<QLXTestModeSetting> self(this);
    QPointer<QLXDevice> device = m_device;
    const TestModeCfg cfg = buildCfg();
    const QLXAppType app = m_app;
    // The mode change names no app: it lands on whichever the meter runs, so
    // each request goes only while that is still the dialog's app.
    const QLXMeterAppScope scope(device, app);
    if (!scope.holds()) {
        if (auto onClose = m_onClose)
            onClose();
        co_return false;
    }
    // Until the settings were sent and read back, whatever the outcome: one
    // command of the meter at a time, a double-click on 确定 is one.
    const QLXCommandsOut::Hold hold = qlxcommand::begin(device, QLXCommand::testMode, {}, qlxDoubleClickMs());
    // An empty hold means the command was not granted, so nothing is sent and no message appears.
    // Otherwise the hold lives until the coroutine ends and so covers both requests.
    if (hold.isEmpty())
        co_return false;
    QLXCommandResult result = co_await qlxcommand::send(device, modeRequest(device, app, mode));
    // Noted now, because the settings request below overwrites result. An unknown outcome counts
    // too, as the meter may have taken the mode.
    const bool modeMaybeTaken = result.done() || result.outcome == QLXCommandOutcome::unknown;
    // Manual mode has no settings to send, so the result of the mode change is final. For the
    // others result is reset first, so that what is told below concerns the settings and not the
    // mode.
    if (result.done() && mode != QLXTestMode::manual) {
        result = QLXCommandResult{};
        if (scope.holds())
            result = co_await qlxcommand::send(device, cfgRequest(device, app, mode, cfg));
    }
    // This message replaces the usual one: neither success nor failure would tell the user which
    // app now has which mode.
    if (modeMaybeTaken && device && !scope.inApp()) {
        // The meter changed app meanwhile, so the mode may be on either app.
        co_await tellModesAfterAppChange(device, app);
        co_return false;
    }
    QLXCommandTexts texts;
    texts.done = QStringLiteral("设置成功");
    // The meter may have taken the mode, or the settings: what it runs was
    // read back, so the live workspace shows it.
    texts.unknown = QStringLiteral("设置结果未知，请检查设备");
    texts.failed = [](const QLXCommandResult &r) { return refusalText(r.refusal); };
    qlxcommand::tell(result, texts);
    if (!result.done())
        co_return false;
    // Reads the modes once more only if the finished command was not read back already, so that
    // the device object shows what the meter now holds.
    if (auto *http = httpClient(); http && device && !result.readBack)
        co_await http->queryTestMode(device);
    // If the dialog was closed during the waits, neither callback runs, yet the result is still
    // true because the meter took the settings.
    if (self) {
        auto onConfirm = self->m_onConfirm;
        auto onClose = self->m_onClose; // onConfirm may take the dialog down
        if (onConfirm)
            onConfirm();
        if (onClose)
            onClose();
    }
    co_return true;
}

void QLXTestModeSetting::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    qlxstyle::fillDialogBody(p, rect());
}

// Gives true when the panel is open at the end, also when it was open before, and false when it
// was not opened. The checks after the read run from the page and the meter's state to the
// overlay, and the first that fails ends the attempt.
QCoro::Task<bool> openTestModeSetting(QLXDevice *device, QWidget *from)
{
    QPointer<QLXDevice> guard(device);
    if (!device || device->connectStatus.value() != QLXDeviceConnectStatus::connected) {
        QLXFunctions::showToast(QStringLiteral("设备未连接"));
        co_return false;
    }
    // The reply is for this page and meter: once the user is elsewhere (the
    // live page of another meter, device management) it opens nothing.
    const QLXAskedFrom asked(from, device, "testMode");
    QPointer<QWidget> page(from);
    // Nor once the meter left the idle state or the app it was asked in: a
    // test started meanwhile (or a run command sent), an app switched to by
    // the meter's own keys. The page then shows what the meter runs now.
    const QLXAppType app = device->appType.value();
    // Shared between the watchers and the code after the wait. Empty means that nothing has moved;
    // the first reason is kept, as later ones do not overwrite it.
    auto moved = std::make_shared<std::optional<QString>>();
    if (device->deviceStatus.value() != QLXDeviceStatus::idle)
        *moved = QStringLiteral("the meter is not idle");
    {
        // The watchers belong to this local object and end with the block. They also catch what a
        // comparison after the wait would miss, such as a test that started and ended while the
        // modes were being read.
        QObject watch;
        ever(device->deviceStatus, &watch, [guard, moved] {
            if (guard && guard->deviceStatus.value() != QLXDeviceStatus::idle && !*moved)
                *moved = QStringLiteral("a test started meanwhile");
        });
        ever(device->appType, &watch, [guard, moved, app] {
            if (guard && guard->appType.value() != app && !*moved)
                *moved = QStringLiteral("the meter switched from %1 meanwhile").arg(qlxapp::deviceName(app));
        });
        ever(device->commandsOut, &watch, [guard, moved] {
            if (guard && guard->commandsOut.anyOut() && !*moved)
                *moved = QStringLiteral("a command was sent meanwhile");
        });
        bool read = false;
        if (auto *http = httpClient())
            read = co_await http->queryTestMode(device);
        // Tested before the failed read is reported, so a user who has moved on gets no toast
        // about a page already left.
        if (const auto why = asked.stale()) {
            qlxlog::info(QStringLiteral("test mode settings not opened: %1").arg(*why));
            co_return false;
        }
        if (!read) {
            QLXFunctions::showToast(QStringLiteral("获取测试模式失败"));
            co_return false;
        }
    }
    // The reason goes only to the log; no toast is shown.
    if (*moved) {
        qlxlog::info(QStringLiteral("test mode settings not opened: %1").arg(**moved));
        co_return false;
    }
    // The connection may have dropped while the modes were on their way.
    if (guard->connectStatus.value() != QLXDeviceConnectStatus::connected) {
        QLXFunctions::showToast(QStringLiteral("设备未连接"));
        co_return false;
    }
    QLXOverlay *overlay = QLXOverlay::of();
    if (!overlay)
        co_return false;
    // A second tap answered after the first: the panel already open stays,
    // with what was entered in it, instead of a second one over it.
    if (overlay->isPanelOpen(QLXTestModeSetting::panelKey()))
        co_return true;
    // Opened meanwhile by the user: it stays on top, alone.
    if (!overlay->openPanelKeys().isEmpty()) {
        qlxlog::info(QStringLiteral("test mode settings not opened: another dialog is open"));
        co_return false;
    }
    // Taken after the read, so the dialog starts from the settings the meter has just reported for
    // this app.
    const TestModeCfg cfg = device->dataOf(app)->testModeCfg;
    QLXOverlay::PanelOptions opt;
    opt.animationMs = 200;
    overlay->openPanel(
        QLXTestModeSetting::panelKey(),
        [guard, app, cfg, page](QLXOverlay::Closer close) -> QWidget * {
            // Mind the order of the sizes: the body takes its width first, 600 by 372, while the
            // window around it is given 420 before 600. The confirm callback is empty because
            // confirm() itself closes the panel afterwards.
            auto *body = new QLXTestModeSetting(
                600, 372, close, [] {}, guard.data(), app, cfg);
            // The panel belongs to the page it was opened from.
            if (page)
                QObject::connect(page, &QObject::destroyed, body, [close] { close(); });
            return new QLXModalWinWidget(420, 600, close, QStringLiteral("测试模式设置"), body);
        },
        opt);
    co_return true;
}
