#pragma once
// The body of the "编辑" dialog: the meter's model and SN, and its name, IP
// and notes as working copies that reach the meter only on "确定", after the
// IP passed the IPv4 and duplicate checks.

#include "platform/observable.h"

#include <QWidget>
#include <functional>
#include <memory>

class QLXDevice;
class QLXElevatedButton;
class QLXRowInputBox;
class QLXDescriptionTextField;

class QLXDeviceEdit : public QWidget
{
    Q_OBJECT
public:
    static QString dialogKey() { return QStringLiteral("deviceEdit"); }

    QLXDeviceEdit(double width, double height, std::weak_ptr<QLXDevice> device, std::function<void()> onClose,
                  QWidget *parent = nullptr);

    Observable<QString> nameCopy;
    Observable<QString> descriptionCopy;
    Observable<QString> ipCopy;

    QLXRowInputBox *nameBox() const { return m_name; }
    QLXRowInputBox *ipBox() const { return m_ip; }
    QLXDescriptionTextField *notesField() const { return m_notes; }
    QLXElevatedButton *cancelButton() const { return m_cancel; }
    QLXElevatedButton *okButton() const { return m_ok; }

    void confirm();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void close();

    std::weak_ptr<QLXDevice> m_device;
    std::function<void()> m_onClose;
    QLXRowInputBox *m_name = nullptr;
    QLXRowInputBox *m_ip = nullptr;
    QLXDescriptionTextField *m_notes = nullptr;
    QLXElevatedButton *m_cancel = nullptr;
    QLXElevatedButton *m_ok = nullptr;
};
