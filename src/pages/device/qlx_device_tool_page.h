#pragma once
// The toolbar of the device management page: the five filters of the meter
// list, "新增设备" (the add meter dialog) and "批量删除" (every selected meter,
// shown or hidden by the filters).

#include <QWidget>

class QLXSelectBox;
class QLXSearchTextFieldBox;
class QLXElevatedButton;

class QLXDeviceToolPage : public QWidget
{
    Q_OBJECT
public:
    explicit QLXDeviceToolPage(QWidget *parent = nullptr);

    QLXSelectBox *modelBox() const { return m_model; }
    QLXSearchTextFieldBox *nameField() const { return m_name; }
    QLXSearchTextFieldBox *snField() const { return m_sn; }
    QLXSelectBox *connectStatusBox() const { return m_status; }
    QLXSelectBox *autoConnectBox() const { return m_auto; }
    QLXElevatedButton *addButton() const { return m_add; }
    QLXElevatedButton *deleteButton() const { return m_delete; }

    static void openAddDialog();
    static void batchDelete();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

private:
    QLXSelectBox *m_model = nullptr;
    QLXSearchTextFieldBox *m_name = nullptr;
    QLXSearchTextFieldBox *m_sn = nullptr;
    QLXSelectBox *m_status = nullptr;
    QLXSelectBox *m_auto = nullptr;
    QLXElevatedButton *m_add = nullptr;
    QLXElevatedButton *m_delete = nullptr;
};
