#pragma once
// The body of the "测试模式设置" dialog: how the meter runs its tests in one
// measuring app (by hand, automatically, at a time of day, or on a level
// threshold) and with which parameters; sent on "确定" and read back.

#include "data/qlx_device_enums.h"
#include "data/qlx_test_mode_cfg.h"
#include "platform/observable.h"
#include "utils/qlx_app_type.h"
#include "utils/widgets/qlx_tri_state_checkbox.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLXDevice;
class QLXElevatedButton;
class QLXSelectBox;
class QVBoxLayout;

class QLXTestModeSetting : public QWidget
{
    Q_OBJECT
public:
    static QString panelKey() { return QStringLiteral("testmode_setting"); }
    static QString timeFormat() { return QStringLiteral("HH:mm:ss"); }

    // The dialog is for `app`, the app the meter ran when it was opened, in
    // the run state it had then: it closes (through `onClose`) when the meter
    // leaves that app or that state, loses its connection or is removed, and
    // sends nothing once the meter is elsewhere.
    QLXTestModeSetting(double width, double height, std::function<void()> onClose,
                       std::function<void()> onConfirm, QLXDevice *device, QLXAppType app,
                       TestModeCfg testModeCfg, QWidget *parent = nullptr);
    ~QLXTestModeSetting() override;

    QLXDevice *device() const;
    QLXAppType appType() const { return m_app; }
    const TestModeCfg &testModeCfg() const { return m_cfg; }

    Observable<QLXTestMode> chosenMode{QLXTestMode::manual};
    Observable<int> repeatCount{0};
    Observable<bool> repeatForever{false};
    Observable<double> lafLimit{0.0};
    Observable<QDateTime> dtTestTime;
    Observable<QDateTime> dtTestStartTime;
    Observable<QDateTime> dtTestIntervalTime;

    QLXSelectBox *modeBox() const { return m_modeBox; }
    QWidget *form() const { return m_form; }
    QLXElevatedButton *okButton() const { return m_ok; }
    QLXElevatedButton *cancelButton() const { return m_cancel; }

    // The parameters that a confirmation sends for the chosen mode.
    TestModeCfg buildCfg() const;
    // "确定": checks, sends, reads back; true when the meter took it all.
    QCoro::Task<bool> confirm();
    // "HH:mm:ss" as a time on 1 January 1970; anything else gives now.
    static QDateTime readTime(const QString &text);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void rebuildForm();
    QWidget *labelled(const QString &label, QWidget *control, QWidget *parent);

    double m_width, m_height;
    std::function<void()> m_onClose;
    std::function<void()> m_onConfirm;
    QPointer<QLXDevice> m_device;
    QLXAppType m_app;
    TestModeCfg m_cfg;
    Observable<TriState> m_foreverBox{TriState::falseState};
    QLXSelectBox *m_modeBox = nullptr;
    QVBoxLayout *m_formHolder = nullptr;
    QWidget *m_form = nullptr;
    QLXElevatedButton *m_ok = nullptr;
    QLXElevatedButton *m_cancel = nullptr;
};

// The settings button of the live workspace: opens the dialog for the meter
// when it is connected and its test modes could be read; true when opened.
// `from` is the page that asks: the dialog opens only while it is still
// shown when the modes come, and closes with it.
QCoro::Task<bool> openTestModeSetting(QLXDevice *device, QWidget *from = nullptr);
