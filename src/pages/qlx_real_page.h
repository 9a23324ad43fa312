#pragma once
// The live workspace of one meter: a title bar with the meter's name, the
// measuring app selector, the measurement status with its run controls and
// the sensitivity, above the real data view of the app the meter runs now.
// Everything shown is read from the meter's observables; the meter is driven
// only through the HTTP control client.

#include "data/qlx_device_enums.h"
#include "utils/qlx_app_type.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLXDevice;
class QLXIconButton;
class QLXSelectBox;
class QLXText;
class QVBoxLayout;

class QLXRealPage : public QWidget
{
    Q_OBJECT
public:
    enum class RunButton { testModeSettings, start, pause, resume, stop };

    explicit QLXRealPage(QLXDevice *device, QWidget *parent = nullptr);
    ~QLXRealPage() override;

    QLXDevice *device() const;

    // The run controls, left to right, for a status and the current app's test mode.
    static QList<RunButton> runButtons(QLXDeviceStatus status, QLXTestMode mode);

    QWidget *titleWidget() const { return m_titleWidget; }
    QLXText *titleText() const { return m_titleText; }
    QLXSelectBox *appSelectBox() const { return m_appSelect; }
    QLabel *statusIcon() const { return m_statusIcon; }
    QColor statusIconColor() const { return m_statusColor; }
    QLXText *deviceStatusWidget() const { return m_deviceStatusWidget; }
    QWidget *runControlWidget() const { return m_runControlWidget; }
    // The buttons shown now, in the order of runButtons().
    QList<QLXIconButton *> runControlButtons() const { return m_runButtons; }
    QList<RunButton> shownRunButtons() const { return m_shownRunButtons; }
    QLXText *sensitivityText() const { return m_sensitivityValue; }
    QWidget *realDataView() const { return m_realDataView; }

private:
    void buildTitle();
    void rebuildSelector();
    void rebuildStatus();
    void rebuildSensitivity();
    void rebuildRealDataView();
    QLXIconButton *makeRunButton(RunButton b, bool paused);

    QCoro::Task<void> sendState(QLXDeviceStatus target, bool isStart);
    QCoro::Task<bool> willChangeApp(int index);
    QCoro::Task<bool> confirmStopAndSwitch();

    QPointer<QLXDevice> m_device;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_titleWidget = nullptr;
    QLXText *m_titleText = nullptr;
    QHBoxLayout *m_selectorSlot = nullptr;
    QLXSelectBox *m_appSelect = nullptr;
    QLabel *m_statusIcon = nullptr;
    QColor m_statusColor;
    QLXText *m_deviceStatusWidget = nullptr;
    QWidget *m_runControlWidget = nullptr;
    QList<QLXIconButton *> m_runButtons;
    QList<RunButton> m_shownRunButtons;
    QLXText *m_sensitivityValue = nullptr;
    QWidget *m_realDataView = nullptr;
};
