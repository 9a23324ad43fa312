/*
 * Shows the meters of the manager's searchList as a table with check boxes, live status, an
 * auto-connect switch and links to edit or delete. build() measures the columns, makes the header
 * and the rows and swaps the table in; it runs again when the list, the language or a selection
 * changes. Changes of a single meter's name, address, notes, status or switch skip the rebuild, as
 * watchers update just the widgets concerned. Selection lives in the meters' own flags, and the
 * check boxes only mirror it. The rows and the header share m_widths and m_shares, so both must be
 * measured before a row is made.
 */
#include "pages/device/qlx_device_list_page.h"

#include "cfg/qlx_config.h"
#include "data/qlx_device.h"
#include "pages/device/qlx_device_delete.h"
#include "pages/device/qlx_device_edit.h"
#include "pages/device/qlx_link_text.h"
#include "pages/device/qlx_value_text.h"
#include "platform/registry.h"
#include "platform/ui/qlx_assets.h"
#include "platform/ui/qlx_overlay.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/qlx_functions.h"
#include "utils/qlx_languages.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_style.h"
#include "utils/widgets/qlx_text.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

namespace {
// The check box column plus the eight titles. A row with another number of cells would be passed
// over by shareColumns().
constexpr int kColumns = 9;
constexpr int kCellHeight = 40;
constexpr int kCellInset = 4; // on each side of a cell's content
constexpr int kCheckColumn = 40;
// Longer names, serial numbers, addresses and notes are cut with an ellipsis.
constexpr int kValueRoom = 140;
const QColor kHeaderFill = QColor::fromRgba(0xFFF7F8FA);
const QColor kStripe = QColor::fromRgba(0x05000000);
const QColor kOn = QColor::fromRgba(0xFF1F9D55);
const QColor kOff = QColor::fromRgba(0xFFBFBFBF);
const QColor kEditBlue = QColor::fromRgba(0xFF1677FF);
const QColor kDeleteRed = QColor::fromRgba(0xFFF5222D);

// Null when there is no configuration or no device manager; the page then shows the header only.
QLXDeviceManage *manage()
{
    auto *config = QLXConfig::to();
    return config ? config->qlxDeviceManage.get() : nullptr;
}

// The order fixes the columns: title i belongs to column i + 1, as column 0 holds the check box.
// leastColumnWidths() and deviceRow() rely on the same order.
const QStringList &titles()
{
    static const QStringList keys = {QStringLiteral("产品型号"), QStringLiteral("设备名称"),
                                     QStringLiteral("SN"),       QStringLiteral("连接状态"),
                                     QStringLiteral("连接方式"), QStringLiteral("备注"),
                                     QStringLiteral("自动连接"), QStringLiteral("操作")};
    return keys;
}

// A cell at least `least` wide; the row shares out what is left in the
// same proportions, so a column keeps the room its texts need.
QWidget *cell(QWidget *parent, int least)
{
    auto *c = new QWidget(parent);
    // Ignored keeps the content's size hint out of the layout, so only the minimum width and the
    // stretch decide how wide the cell gets.
    c->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    c->setFixedHeight(kCellHeight);
    c->setMinimumWidth(least);
    return c;
}

QString ipText(const QLXDevice *d)
{
    return qlxdevice::viewName(d->connectMethod) + QLatin1Char('(') + d->ip.value() + QLatin1Char(')');
}

QHBoxLayout *centredRow(QWidget *c, int spacing = 0)
{
    // Sets just the insets and the spacing. The centring comes from the callers, by an alignment
    // or by a stretch at both ends.
    auto *l = new QHBoxLayout(c);
    l->setContentsMargins(kCellInset, 0, kCellInset, 0);
    l->setSpacing(spacing);
    return l;
}

// The columns' widths at a table width of `total`: each its least width,
// then what is left goes first to the columns whose texts are cut (by what
// they lack), then to all by what their texts need whole.
QList<int> shareOut(const QList<int> &least, const QList<int> &whole, int total)
{
    // With least {40, 60}, whole {40, 160} and a total of 300, 200 pixels are left. The second
    // column lacks 100 and gets them; the other 100 are split 40 to 160, which gives {60, 240}.
    QList<int> w = least;
    int extra = total;
    for (int v : least)
        extra -= v;
    // Too narrow for the least widths: they are returned as they are and their sum exceeds
    // `total`.
    if (extra <= 0)
        return w;
    qint64 lack = 0;
    for (int i = 0; i < w.size(); ++i)
        lack += std::max(0, whole[i] - least[i]);
    if (lack > 0) {
        // If the room does not cover what is lacking, it is split in proportion. With a total of
        // 150 in the example above, 50 are left for a lack of 100, so the second column ends at
        // 110.
        const qint64 give = std::min<qint64>(extra, lack);
        for (int i = 0; i < w.size(); ++i) {
            const int add = int(std::max(0, whole[i] - least[i]) * give / lack);
            w[i] += add;
            extra -= add;
        }
    }
    qint64 need = 0;
    for (int v : whole)
        need += v;
    if (extra > 0 && need > 0) {
        const int rest = extra;
        for (int i = 0; i < w.size(); ++i) {
            const int add = int(whole[i] * qint64(rest) / need);
            w[i] += add;
            extra -= add;
        }
    }
    // Whole-number division drops fractions of a pixel. The last column takes that remainder, so
    // the widths add up to `total` exactly.
    if (!w.isEmpty())
        w.last() += std::max(0, extra);
    return w;
}

// The table: its rows' columns are shared out again at each new width.
class Table : public QWidget
{
public:
    // The callback is called from each resize event with the new width, so the table needs to know
    // nothing of the page or its columns.
    Table(std::function<void(int)> onWidth) : m_onWidth(std::move(onWidth)) {}

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QWidget::resizeEvent(e);
        m_onWidth(width());
    }

private:
    std::function<void(int)> m_onWidth;
};

class HeaderCell : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), kHeaderFill); }
};

// A row of the table: striped by its position, lighter under the pointer
// and while its meter is selected.
class Row : public QWidget
{
public:
    Row(bool odd, QWidget *parent) : QWidget(parent), m_odd(odd) { setAttribute(Qt::WA_Hover); }
    // Set once when the row is made. It need not follow the flag, because the check box handlers
    // rebuild the table after a change.
    bool selected = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // White goes first because the stripe is almost transparent, with an alpha of 5 out of
        // 255.
        p.fillRect(rect(), Qt::white);
        if (m_hover || selected)
            p.fillRect(rect(), qlxstyle::lightFill);
        else if (m_odd)
            p.fillRect(rect(), kStripe);
    }
    void enterEvent(QEnterEvent *) override
    {
        m_hover = true;
        update();
    }
    void leaveEvent(QEvent *) override
    {
        m_hover = false;
        update();
    }

private:
    bool m_odd;
    bool m_hover = false;
};

class StatusDot : public QWidget
{
public:
    explicit StatusDot(QWidget *parent) : QWidget(parent) { setFixedSize(8, 8); }
    // A plain field: whoever changes it must call update() to have the dot repainted.
    QColor tint = kOff;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawPixmap(0, 0,
                     QLXAssets::pixmap(QStringLiteral("images/connected_icon.png"), size(), tint,
                                       devicePixelRatioF()));
    }
};

// The row check box: the kit's box showing a mirror of the meter's flag.
class RowCheck : public TriStateCheckbox
{
public:
    // The base gets the raw pointer before ownership moves into m_state; the base is initialised
    // ahead of members, so the pointer is read while `state` still holds it.
    RowCheck(std::unique_ptr<Observable<TriState>> state, std::function<void(bool)> onChanged,
             QWidget *parent)
        : TriStateCheckbox(state.get(), std::move(onChanged), parent), m_state(std::move(state))
    {
    }
    Observable<TriState> *state() const { return m_state.get(); }

private:
    std::unique_ptr<Observable<TriState>> m_state;
};

TriState triOf(bool b)
{
    return b ? TriState::trueState : TriState::falseState;
}
} // namespace

QLXDeviceListPage::QLXDeviceListPage(QWidget *parent) : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // Narrower than its columns need (English at the smallest window), the table scrolls sideways.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette white = m_scroll->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_scroll->viewport()->setPalette(white);
    m_scroll->viewport()->setAutoFillBackground(true);
    col->addWidget(m_scroll);
    if (auto *m = manage())
        ever(m->searchList, this, [this] { build(); });
    // The columns' least widths follow the language.
    ever(Registry::locale(), this, [this] { build(); });
    build();
}

// Measures the columns for the present language and the shown meters. With `whole` false, values
// are capped at kValueRoom and the result serves as minimum widths; with `whole` true they count
// in full and the result serves as shares.
QList<int> QLXDeviceListPage::leastColumnWidths(bool whole) const
{
    // This must be the style the cells draw with, or the measured widths would not fit their
    // texts.
    const QFontMetrics fm(QLXText::textStyle14w400(Qt::black).font());
    auto tr = [](const QString &key) { return QLXSettingsLanguage::translate(key); };
    // A label asks a pixel or two more than the advance of its text.
    auto text = [&fm](const QString &t) { return fm.horizontalAdvance(t) + 2; };
    // A value 200 pixels long needs 202 with the allowance; it counts as 140 when capped and as
    // 202 when whole. Titles are not capped, so a column can still be wider than kValueRoom.
    auto value = [&text, whole](const QString &t) { return whole ? text(t) : std::min(kValueRoom, text(t)); };
    QList<int> w(kColumns, 0);
    for (int i = 0; i < titles().size(); ++i)
        w[i + 1] = text(tr(titles()[i]));
    if (auto *m = manage())
        for (const auto &d : m->searchList.items()) {
            w[1] = std::max(w[1], value(qlxdevice::viewName(d->model)));
            w[2] = std::max(w[2], value(QLXFunctions::visibleText(d->name.value())));
            w[3] = std::max(w[3], value(QLXFunctions::visibleText(d->sn)));
            w[5] = std::max(w[5], value(ipText(d.get())));
            w[6] = std::max(w[6], value(d->description.value()));
        }
    // Both states are measured, not just those now shown, so a meter that connects or drops needs
    // no new column width.
    int status = 0;
    for (QLXDeviceConnectStatus s : {QLXDeviceConnectStatus::disconnect, QLXDeviceConnectStatus::connected})
        status = std::max(status, text(tr(qlxdevice::viewName(s))));
    // A status text measured at 50 pixels asks for 68 here and for 76 once the insets are added.
    w[4] = std::max(w[4], 8 + 10 + status); // the dot, its gap, the status
    const int onOff = std::max(text(tr(qlxdevice::viewName(QLXDeviceAutoConnect::yes))),
                               text(tr(qlxdevice::viewName(QLXDeviceAutoConnect::no))));
    w[7] = std::max(w[7], 36 + 10 + onOff); // the switch, its gap, the word
    // The two links with the 2-pixel bar between them and a gap of 6 on either side of it, as laid
    // out in deviceRow().
    w[8] = std::max(w[8], text(tr(QStringLiteral("编辑"))) + 6 + 2 + 6 + text(tr(QStringLiteral("删除"))));
    for (int &c : w)
        c += 2 * kCellInset;
    // Set after the insets were added, so the check box column stays at exactly kCheckColumn.
    w[0] = kCheckColumn;
    return w;
}

QList<QWidget *> QLXDeviceListPage::rowWidgets() const
{
    // Reads the table now in place; the next build() replaces these widgets. The header has no
    // "deviceRow" name and is left out.
    QList<QWidget *> rows;
    if (QWidget *content = m_scroll->widget())
        for (QWidget *w :
             content->findChildren<QWidget *>(QStringLiteral("deviceRow"), Qt::FindDirectChildrenOnly))
            rows << w;
    return rows;
}

// Needs a device manager, which the caller has to test first. An empty list gives true, here and
// in _isAllUnSelected().
bool QLXDeviceListPage::_isAllSelected() const
{
    for (const auto &d : manage()->searchList.items())
        if (!d->isSelected.value())
            return false;
    return true;
}

bool QLXDeviceListPage::_isAllUnSelected() const
{
    for (const auto &d : manage()->searchList.items())
        if (d->isSelected.value())
            return false;
    return true;
}

void QLXDeviceListPage::_checkAllDeviceSelected()
{
    QLXDeviceManage *m = manage();
    // The empty list is handled first: both tests below would be true for it, and the header box
    // would appear ticked above no rows.
    if (!m || m->searchList.isEmpty())
        allSelected.set(TriState::falseState);
    else if (_isAllSelected())
        allSelected.set(TriState::trueState);
    else if (_isAllUnSelected())
        allSelected.set(TriState::falseState);
    else
        allSelected.set(TriState::nullState);
}

void QLXDeviceListPage::selectAllDevice(bool selected)
{
    // Only the shown meters; those the filters hide keep their selection.
    if (auto *m = manage())
        for (const auto &d : m->searchList.items())
            d->isSelected.set(selected);
}

// Replaces the whole table, including the header box. The header state and the two width lists
// come first, since headerRow() and deviceRow() read them.
void QLXDeviceListPage::build()
{
    _checkAllDeviceSelected();
    m_widths = leastColumnWidths();
    m_shares = leastColumnWidths(true);
    QPointer<QLXDeviceListPage> self(this);
    // The table is handed to the scroll area and may be resized at a later time, so its callback
    // reaches the page through a guarded pointer.
    auto *content = new Table([self](int width) {
        if (self)
            self->shareColumns(width);
    });
    content->setObjectName(QStringLiteral("deviceTable"));
    QPalette white = content->palette();
    white.setColor(QPalette::Window, Qt::white);
    content->setPalette(white);
    content->setAutoFillBackground(true);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 10, 0, 10);
    col->setSpacing(0);
    col->addWidget(headerRow(content));
    if (auto *m = manage()) {
        int position = 0;
        for (const auto &d : m->searchList.items())
            col->addWidget(deviceRow(d, position++, content));
    }
    col->addStretch(1);

    // The old table may be the sender of this rebuild (a check box in its
    // click): it goes once the click is over.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // Taken out by hand because setWidget() would destroy the replaced widget at once. After this
    // the old table has no parent, and deleteLater() is what frees it.
    if (QWidget *old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_scroll->setWidget(content);
    // Shares the columns out at the present width straight away, without relying on a further
    // resize of the new table.
    shareColumns(content->width());
    QPointer<QScrollArea> scroll(m_scroll);
    // The bar's range follows the layout of the new table. Setting the value one turn of the event
    // loop later keeps it from being cut to a range that is not up to date.
    QTimer::singleShot(0, m_scroll, [scroll, scrolled] {
        if (scroll)
            scroll->verticalScrollBar()->setValue(scrolled);
    });
}

void QLXDeviceListPage::shareColumns(int width)
{
    QWidget *content = m_scroll->widget();
    // A resize can arrive while the scroll area has no table in place; there is nothing to share
    // out then.
    if (!content || m_widths.size() != m_shares.size())
        return;
    const QList<int> w = shareOut(m_widths, m_shares, width);
    // The header and the meter rows are separate layouts, so they line up only because the same
    // numbers are written to each of them.
    for (QWidget *row : content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        auto *l = qobject_cast<QHBoxLayout *>(row->layout());
        if (!l || l->count() != w.size())
            continue;
        // The widths serve as stretch factors. They add up to the table's width when there is room
        // enough; otherwise the cells' minimum widths hold. A factor of 0 would shut a cell out of
        // the sharing, hence at least 1.
        for (int i = 0; i < w.size(); ++i)
            l->setStretch(i, std::max(1, w[i]));
    }
}

QWidget *QLXDeviceListPage::headerRow(QWidget *parent)
{
    auto *row = new HeaderCell(parent);
    row->setFixedHeight(kCellHeight);
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);

    QWidget *checkCell = cell(row, m_widths[0]);
    auto *cl = centredRow(checkCell);
    // The box watches allSelected itself. A click sets the flags of the shown meters, after which
    // build() works the header state out again from those flags.
    m_headerCheck = new TriStateCheckbox(
        &allSelected,
        [this](bool checked) {
            allSelected.set(triOf(checked));
            selectAllDevice(checked);
            build();
        },
        checkCell);
    m_headerCheck->setObjectName(QStringLiteral("headerCheck"));
    cl->addWidget(m_headerCheck, 0, Qt::AlignCenter);
    l->addWidget(checkCell, m_shares[0]);

    int column = 0;
    for (const QString &title : titles()) {
        // Moves on before reading, since column 0 was used by the check box cell above.
        const int least = m_widths[++column];
        const int share = m_shares[column];
        auto *c = new HeaderCell(row);
        c->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        c->setFixedHeight(kCellHeight);
        c->setMinimumWidth(least);
        auto *shadow = new QGraphicsDropShadowEffect(c);
        shadow->setColor(QColor::fromRgba(0xFFEBEDF0));
        shadow->setOffset(5, 5);
        shadow->setBlurRadius(8);
        c->setGraphicsEffect(shadow);
        auto *tl = centredRow(c);
        auto *t = new QLXText(title, QLXText::textStyle14w400(Qt::black), Qt::AlignCenter, c);
        // A title can be cut when its cell is too narrow, where it would otherwise run beyond the
        // cell.
        t->setElide(true);
        tl->addWidget(t);
        l->addWidget(c, share);
    }
    return row;
}

// Makes one row whose cells must be added in the order of titles(). Handlers for clicks hold the
// meter weakly and do nothing to it once it is gone; the watchers refresh only the widgets of this
// row.
QWidget *QLXDeviceListPage::deviceRow(const std::shared_ptr<QLXDevice> &device, int position, QWidget *parent)
{
    QLXDevice *d = device.get(); // read only by watchers of its own observables
    const std::weak_ptr<QLXDevice> weak = device;
    auto *row = new Row(position % 2 == 1, parent);
    row->setObjectName(QStringLiteral("deviceRow"));
    row->setProperty("sn", d->sn);
    row->selected = d->isSelected.value();
    row->setFixedHeight(kCellHeight);
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);

    // 1: the selection for the batch delete.
    int column = 0;
    // Hands out the column indexes from 0, one per cell. The numbers in the comments below start
    // at 1, so the status cell called 5 uses m_widths[4].
    auto next = [&] { return column++; };
    QWidget *c1 = cell(row, m_widths[0]);
    // The box starts from a copy of the flag. A click writes to the meter and rebuilds, which also
    // renews the row's fill and the header box.
    auto *check = new RowCheck(
        std::make_unique<Observable<TriState>>(triOf(d->isSelected.value())),
        [this, weak](bool checked) {
            if (auto dev = weak.lock())
                dev->isSelected.set(checked);
            build();
        },
        c1);
    check->setObjectName(QStringLiteral("rowCheck"));
    centredRow(c1)->addWidget(check, 0, Qt::AlignCenter);
    l->addWidget(c1, m_shares[next()]);

    // Takes the next column's least width and share, so a call left out or added moves the cells
    // after it to the wrong columns.
    auto addCell = [&] {
        const int i = next();
        QWidget *c = cell(row, m_widths[i]);
        l->addWidget(c, m_shares[i]);
        return c;
    };
    auto valueCell = [&](const QString &name, const QString &text) {
        QWidget *c = addCell();
        auto *v = new QLXValueText(text, QLXText::textStyle14w400(Qt::black), Qt::AlignCenter, c);
        v->setObjectName(name);
        centredRow(c)->addWidget(v);
        return v;
    };
    // 2-4: model, name ("-" when empty), SN.
    valueCell(QStringLiteral("modelText"), qlxdevice::viewName(d->model));
    // Used for the first text and again by the watcher, so a name emptied later also turns into
    // "-".
    auto nameOf = [d] {
        return d->name.value().isEmpty() ? QStringLiteral("-") : QLXFunctions::visibleText(d->name.value());
    };
    QLXValueText *name = valueCell(QStringLiteral("nameText"), nameOf());
    ever(d->name, name, [name, nameOf] { name->setText(nameOf()); });
    valueCell(QStringLiteral("snText"), QLXFunctions::visibleText(d->sn));

    // 5: the status dot and text, following the stream.
    QWidget *c5 = addCell();
    auto *l5 = centredRow(c5, 10);
    l5->addStretch(1);
    auto *dot = new StatusDot(c5);
    dot->setObjectName(QStringLiteral("statusDot"));
    l5->addWidget(dot, 0, Qt::AlignVCenter);
    auto *status =
        new QLXText(QString(), QLXText::textStyle14w400(Qt::black), Qt::AlignLeft | Qt::AlignVCenter, c5);
    status->setObjectName(QStringLiteral("statusText"));
    l5->addWidget(status);
    l5->addStretch(1);
    // The dot does not watch the status itself, so its colour is set and a repaint asked for; the
    // text gets the status name as its key.
    auto showStatus = [d, dot, status] {
        const bool on = d->connectStatus.value() == QLXDeviceConnectStatus::connected;
        dot->tint = on ? kOn : kOff;
        dot->update();
        status->setKey(qlxdevice::viewName(d->connectStatus.value()));
    };
    showStatus();
    ever(d->connectStatus, c5, showStatus);

    // 6-7: the connection with its IP, the notes.
    auto ipOf = [d] { return ipText(d); };
    QLXValueText *ip = valueCell(QStringLiteral("ipText"), ipOf());
    ever(d->ip, ip, [ip, ipOf] { ip->setText(ipOf()); });
    QLXValueText *notes = valueCell(QStringLiteral("notesText"), d->description.value());
    ever(d->description, notes, [notes, d] { notes->setText(d->description.value()); });

    // 8: the auto-connect switch.
    QWidget *c8 = addCell();
    auto *l8 = centredRow(c8, 10);
    l8->addStretch(1);
    QLXIconButton::Options so;
    so.width = so.height = 36;
    // Inverts the flag as it is at the moment of the click, not as it was when the row was made,
    // and saves the list at once.
    so.onTap = [weak] {
        auto dev = weak.lock();
        if (!dev)
            return;
        // The meter's own watcher starts or stops its connection.
        dev->enable.set(!dev->enable.value());
        dev.reset();
        if (auto *m = manage())
            m->syncToLocal();
    };
    auto *sw = new QLXIconButton(so, c8);
    sw->setObjectName(QStringLiteral("autoSwitch"));
    l8->addWidget(sw, 0, Qt::AlignVCenter);
    auto *autoText =
        new QLXText(QString(), QLXText::textStyle14w400(Qt::black), Qt::AlignLeft | Qt::AlignVCenter, c8);
    autoText->setObjectName(QStringLiteral("autoText"));
    l8->addWidget(autoText);
    l8->addStretch(1);
    // Run once for the first picture and again on each change of the flag, so the switch also
    // follows changes made elsewhere.
    auto showEnable = [d, sw, autoText] {
        const QString img = d->enable.value() ? QStringLiteral("images/switch_on.png")
                                              : QStringLiteral("images/switch_off.png");
        sw->setImages(img, img);
        autoText->setKey(
            qlxdevice::viewName(d->enable.value() ? QLXDeviceAutoConnect::yes : QLXDeviceAutoConnect::no));
    };
    showEnable();
    ever(d->enable, c8, showEnable);

    // 9: edit | delete.
    QWidget *c9 = addCell();
    auto *l9 = centredRow(c9, 6);
    l9->addStretch(1);
    auto *edit = new QLXLinkText(
        QStringLiteral("编辑"), kEditBlue,
        [weak] {
            if (auto dev = weak.lock())
                openEditDialog(dev);
        },
        c9);
    edit->setObjectName(QStringLiteral("editLink"));
    l9->addWidget(edit);
    auto *bar = new QWidget(c9);
    bar->setFixedSize(2, 16);
    bar->setAutoFillBackground(true);
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Window, qlxstyle::black40);
    bar->setPalette(pal);
    l9->addWidget(bar, 0, Qt::AlignVCenter);
    // Passes a list of one, so confirmDelete() takes its single-device path, with the SN as the
    // subject of the question.
    auto *del = new QLXLinkText(
        QStringLiteral("删除"), kDeleteRed,
        [weak] {
            if (auto dev = weak.lock())
                QLXDeviceDelete::confirmDelete({dev}, dev->sn);
        },
        c9);
    del->setObjectName(QStringLiteral("deleteLink"));
    l9->addWidget(del);
    l9->addStretch(1);
    return row;
}

// Opens the editor as an overlay panel, or does nothing without an overlay or a meter. It uses no
// page state, so the link's handler can call it without holding the page.
void QLXDeviceListPage::openEditDialog(const std::shared_ptr<QLXDevice> &device)
{
    QLXOverlay *overlay = QLXOverlay::of();
    if (!overlay || !device)
        return;
    QLXOverlay::PanelOptions opt;
    opt.animationMs = 200;
    // An open dialog must not keep a removed meter alive; the editor locks the reference again
    // when it needs the meter.
    const std::weak_ptr<QLXDevice> weak = device;
    overlay->openPanel(
        QLXDeviceEdit::dialogKey(),
        [weak](QLXOverlay::Closer close) -> QWidget * {
            // The frame and the form inside it get the same closer, so either of them can end the
            // dialog.
            return new QLXModalWinWidget(600, 700, close, QStringLiteral("编辑"),
                                         new QLXDeviceEdit(700, 552, weak, close));
        },
        opt);
}
