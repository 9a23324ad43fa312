#pragma once
// The table of managed meters that pass the toolbar's filters: a check box
// per row for the batch delete, the meter's model, name, SN, status,
// connection, notes, its auto-connect switch, and the edit and delete links.
// Each column is as wide as its texts need, the rest shared out in
// proportion; a narrower window scrolls the table sideways.
// Rows hold weak references only: a deleted meter is never kept alive here.

#include "platform/observable.h"
#include "utils/widgets/qlx_tri_state_checkbox.h"

#include <QList>
#include <QWidget>
#include <memory>

class QLXDevice;
class QScrollArea;

class QLXDeviceListPage : public QWidget
{
    Q_OBJECT
public:
    explicit QLXDeviceListPage(QWidget *parent = nullptr);

    // The header check box's state: true, false, or mixed.
    Observable<TriState> allSelected{TriState::falseState};

    TriStateCheckbox *headerCheck() const { return m_headerCheck; }
    QList<QWidget *> rowWidgets() const; // in table order
    QScrollArea *scrollArea() const { return m_scroll; }

    void selectAllDevice(bool selected);
    static void openEditDialog(const std::shared_ptr<QLXDevice> &device);

private:
    void build();
    void _checkAllDeviceSelected();
    bool _isAllSelected() const;
    bool _isAllUnSelected() const;
    QWidget *headerRow(QWidget *parent);
    QWidget *deviceRow(const std::shared_ptr<QLXDevice> &device, int position, QWidget *parent);
    // What each column needs to show its header and its texts, long values
    // cut at a common room; `whole`: with every text whole.
    QList<int> leastColumnWidths(bool whole = false) const;
    // Sets the rows' column stretches for a table `width` wide.
    void shareColumns(int width);

    QScrollArea *m_scroll = nullptr;
    TriStateCheckbox *m_headerCheck = nullptr;
    bool m_buildQueued = false;
    QList<int> m_widths;
    // What each column's texts need whole: the room beyond the least widths
    // goes to cut texts first, so an empty column does not keep room a long one lacks.
    QList<int> m_shares;
};
