#pragma once
// The calibration records of one meter: a table with a check box per row,
// refresh, and deleting one record or the ticked ones after a confirmation.
// It shows the hub's records only while they are this meter's.

#include "data/qlx_calibration_record.h"
#include "platform/observable.h"
#include "utils/widgets/qlx_tri_state_checkbox.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

class QLXDevice;
class QLXElevatedButton;
class QLXHttpDevice;
class QScrollArea;
class QVBoxLayout;

class QLXCalibrationPage : public QWidget
{
    Q_OBJECT
public:
    using RecordPtr = std::shared_ptr<CalibrationRecord>;

    explicit QLXCalibrationPage(QLXDevice *device, QWidget *parent = nullptr);
    ~QLXCalibrationPage() override;

    QLXDevice *device() const;
    Observable<TriState> &selectAllState() { return m_selectAll; }
    // The records in the table: the hub's list when it holds this meter's.
    std::vector<RecordPtr> shownRecords() const;

    QLXElevatedButton *refreshButton() const { return m_refresh; }
    QLXElevatedButton *batchDeleteButton() const { return m_batchDelete; }
    TriStateCheckbox *headerCheckBox() const { return m_headerBox; }
    // Row widgets of the table, in list order.
    QList<QWidget *> rowWidgets() const { return m_rowWidgets; }
    static TriStateCheckbox *rowCheckBox(QWidget *row);
    static QWidget *rowDeleteLink(QWidget *row);

    void refresh();
    void batchDelete();
    void deleteRecord(const RecordPtr &record);

protected:
    void showEvent(QShowEvent *e) override;

private:
    static QLXHttpDevice *http();
    void query();
    void rebuildTable();
    void recomputeSelectAll();
    void onHeaderChanged(bool checked);
    bool isConnected() const;
    // A delete of this meter's records is out: the deletes take no tap.
    bool isDeleting() const;
    QCoro::Task<void> confirmAndDelete(QList<int> ids, QString title, QString message);

    QPointer<QLXDevice> m_device;
    Observable<TriState> m_selectAll{TriState::falseState};
    QLXElevatedButton *m_refresh = nullptr;
    QLXElevatedButton *m_batchDelete = nullptr;
    TriStateCheckbox *m_headerBox = nullptr;
    QWidget *m_table = nullptr;
    QVBoxLayout *m_tableRows = nullptr;
    QList<QWidget *> m_rowWidgets;
};
