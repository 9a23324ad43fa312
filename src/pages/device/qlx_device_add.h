#pragma once
// The body of the "新增设备" dialog: a discovery scan, the meters that answered
// and are not managed yet with their check boxes, and "确定", which manages
// every ticked meter with auto-connect on and saves the list.

#include "network_device/qlx_udp_listen.h"
#include "platform/observable.h"
#include "utils/widgets/qlx_tri_state_checkbox.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>

class QLXElevatedButton;
class QLXSelectBox;
class QLXText;
class QScrollArea;

class QLXDeviceAdd : public QWidget
{
    Q_OBJECT
public:
    static QString dialogKey() { return QStringLiteral("deviceAdd"); }

    QLXDeviceAdd(double width, double height, std::function<void()> onClose, QWidget *parent = nullptr);

    QLXUdpListen udpListen;
    Observable<TriState> allSelected{TriState::trueState};
    Observable<bool> hasScanned{false};

    QLXElevatedButton *scanButton() const { return m_scan; }
    QLXElevatedButton *cancelButton() const { return m_cancel; }
    QLXElevatedButton *okButton() const { return m_ok; }
    QLXSelectBox *methodBox() const { return m_method; }
    // What the result area shows: the table, a message, or nothing.
    QScrollArea *table() const { return m_table; }
    QLXText *message() const { return m_message; }
    TriStateCheckbox *headerCheck() const { return m_headerCheck; }
    QList<QWidget *> rowWidgets() const;

    QCoro::Task<void> scan();
    void addSelected();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void refreshResult();
    void buildTable();
    void recomputeAllSelected();

    std::function<void()> m_onClose;
    QLXElevatedButton *m_scan = nullptr;
    QLXElevatedButton *m_cancel = nullptr;
    QLXElevatedButton *m_ok = nullptr;
    QLXSelectBox *m_method = nullptr;
    QScrollArea *m_table = nullptr;
    QLXText *m_message = nullptr;
    TriStateCheckbox *m_headerCheck = nullptr;
};
