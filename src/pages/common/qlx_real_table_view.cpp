#include "pages/common/qlx_real_table_view.h"

#include "data/qlx_device.h"
#include "network_device/qlx_network_controller.h"
#include "platform/registry.h"
#include "utils/qlx_functions.h"
#include "utils/widgets/qlx_style.h"
#include "utils/widgets/qlx_table_pager_indicator.h"
#include "utils/widgets/qlx_text.h"
#include "utils/widgets/qlx_tooltip.h"

#include <QEnterEvent>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QColor kHeaderFill = QColor::fromRgba(0xFFF7F8FA);
const QColor kOddRowFill = QColor::fromRgba(0xFFFAFAFA);
const QColor kLinkBlue = QColor::fromRgba(0xFF2196F3);
constexpr int kColumns = 11;
// Name and the two times take 15 % each, the other eight share 55 %.
constexpr int kWideStretch = 120;
constexpr int kNarrowStretch = 55;

QLXHttpDevice *httpClient()
{
    auto *net = QLXNetworkController::to();
    return net ? net->httpDevice.get() : nullptr;
}

class FilledRow : public QWidget
{
public:
    FilledRow(const QColor &fill, QWidget *parent) : QWidget(parent), m_fill(fill)
    {
        setFixedHeight(QLXRealTableView::kCellHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), m_fill);
    }

private:
    QColor m_fill;
};

// A text from the meter, shown as sent (never translated, never markup), cut
// with an ellipsis when the column is too narrow.
class PlainCell : public QLabel
{
public:
    PlainCell(const QString &text, QWidget *parent) : QLabel(parent)
    {
        setObjectName(QStringLiteral("cell"));
        setTextFormat(Qt::PlainText);
        setFont(QLXText::textStyle14w400(Qt::black).font());
        setAlignment(Qt::AlignCenter);
        setText(text);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(Qt::black);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
    bool event(QEvent *e) override
    {
        // The family follows the language, as the kit's texts do; the
        // columns are fitted to it.
        if (e->type() == QEvent::ApplicationFontChange)
            setFont(QLXText::textStyle14w400(Qt::black).font());
        return QLabel::event(e);
    }
};

class DetailLink : public QLXText
{
public:
    DetailLink(std::function<void()> onTap, QWidget *parent)
        : QLXText(QStringLiteral("详情"), QLXText::textStyle14w400(kLinkBlue), Qt::AlignCenter, parent),
          m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("detailLink"));
    }

    Observable<bool> hovered{false};

protected:
    void enterEvent(QEnterEvent *e) override
    {
        hovered.set(true);
        setCursor(Qt::PointingHandCursor);
        QLXText::enterEvent(e);
    }
    void leaveEvent(QEvent *e) override
    {
        hovered.set(false);
        unsetCursor();
        QLXText::leaveEvent(e);
    }
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap) {
            auto fn = m_onTap;
            fn();
        }
    }

private:
    std::function<void()> m_onTap;
};

constexpr int kCellPadding = 4; // on each side of a cell's text

// Lays out eleven cells at the table's column widths: each at least as wide
// as `least` says, the width beyond shared by the columns' stretch.
void addCells(QWidget *row, const QList<QWidget *> &cells, const QList<int> &least)
{
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    for (int i = 0; i < cells.size(); ++i) {
        auto *cell = new QWidget(row);
        cell->setObjectName(QStringLiteral("column"));
        auto *c = new QHBoxLayout(cell);
        c->setContentsMargins(kCellPadding, 0, kCellPadding, 0);
        c->addWidget(cells[i]);
        cells[i]->setParent(cell);
        cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        cell->setMinimumWidth(least.value(i));
        h->addWidget(cell, i < 3 ? kWideStretch : kNarrowStretch);
    }
}

// The record table's rows scroll sideways where the view is narrower than
// their columns need, behind a thin bar in the spare space under the rows.
class SidewaysScroll : public QScrollArea
{
public:
    explicit SidewaysScroll(QWidget *parent) : QScrollArea(parent)
    {
        setObjectName(QStringLiteral("recordTableScroll"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setStyleSheet(QStringLiteral(
            "QScrollArea { background: transparent; border: none; }"
            "QScrollBar:horizontal { height: 6px; background: transparent; margin: 0; }"
            "QScrollBar::handle:horizontal { background: rgba(0,0,0,51); border-radius: 3px; min-width: "
            "24px; }"
            "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
            "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: transparent; }"));
        viewport()->setAutoFillBackground(false);
    }
};
} // namespace

QLXRealTableView::QLXRealTableView(QLXDevice *device, const QStringList &levelHeaders,
                                   ObservableNotifier *rowsChanged, RowSource rows, QWidget *parent)
    : QWidget(parent), m_device(device), m_rowSource(std::move(rows))
{
    m_headers = QStringList{QStringLiteral("名称"), QStringLiteral("开始时间"), QStringLiteral("结束时间"),
                            QStringLiteral("测试时长")} +
                levelHeaders + QStringList{QStringLiteral("操作")};
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 10, 16, 10);
    col->setSpacing(0);

    auto *title = new QWidget(this);
    title->setFixedHeight(20);
    auto *tr = new QHBoxLayout(title);
    tr->setContentsMargins(0, 0, 0, 0);
    tr->setSpacing(8);
    auto *bar = new QWidget(title);
    bar->setFixedSize(2, 14);
    bar->setAutoFillBackground(true);
    QPalette barPal = bar->palette();
    barPal.setColor(QPalette::Window, qlxstyle::accent);
    bar->setPalette(barPal);
    tr->addWidget(bar);
    tr->addWidget(new QLXText(QStringLiteral("测试记录"), QLXText::textStyle16w400(Qt::black),
                              Qt::AlignLeft | Qt::AlignVCenter, title));
    tr->addStretch(1);
    col->addWidget(title);
    col->addSpacing(12);

    auto *divider = new QWidget(this);
    divider->setFixedHeight(2);
    divider->setAutoFillBackground(true);
    QPalette divPal = divider->palette();
    divPal.setColor(QPalette::Window, qlxstyle::black10);
    divider->setPalette(divPal);
    col->addWidget(divider);
    col->addSpacing(24);

    auto *scroll = new SidewaysScroll(this);
    scroll->setFixedHeight(kTableHeight);
    auto *table = new QWidget();
    table->setObjectName(QStringLiteral("recordTable"));
    m_rowsLayout = new QVBoxLayout(table);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    m_header = new FilledRow(kHeaderFill, table);
    m_header->setObjectName(QStringLiteral("headerRow"));
    QList<QWidget *> headerCells;
    for (const QString &key : m_headers)
        headerCells << new QLXText(key, QLXText::textStyle14w400(qlxstyle::black80), Qt::AlignCenter);
    m_columnWidths = leastColumnWidths();
    addCells(m_header, headerCells, m_columnWidths);
    auto *shadow = new QGraphicsDropShadowEffect(m_header);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor::fromRgba(0x14000000));
    m_header->setGraphicsEffect(shadow);
    m_rowsLayout->addWidget(m_header);
    m_rowsLayout->addStretch(1);
    scroll->setWidget(table);
    table->setAutoFillBackground(false);
    col->addWidget(scroll);
    col->addSpacing(12);

    if (m_device)
        m_pagerPage.set(m_device->slmData->sdList.page.value());
    // Every write of the pager (a tap, the go-to box, a clamp) is the meter's page.
    ever(m_pagerPage, this, [this] {
        if (m_device && m_device->slmData->sdList.page.value() != m_pagerPage.value())
            m_device->slmData->sdList.page.set(int(m_pagerPage.value()));
    });
    m_pagerTotal = m_device ? m_device->slmData->sdList.total.value() : 0;
    // The pager reports at once: the first display asks the meter for its page.
    m_pager = new QLXTablePagerIndicator(
        m_pagerTotal, kPageSize,
        [this](qint64 pages, qint64 page, qint64 previous) { onPagerReport(pages, page, previous); },
        QLXText::textStyle14w400(Qt::black), &m_pagerPage, this);
    col->addWidget(m_pager);

    rebuildRows();
    // Headers and their widths follow the language.
    ever(Registry::locale(), this, [this] { QTimer::singleShot(0, this, [this] { refitColumns(); }); });
    if (rowsChanged)
        QObject::connect(rowsChanged, &ObservableNotifier::changed, this, [this] { rebuildRows(); });
    if (m_device) {
        ever(m_device->slmData->sdList.total, this, [this] { scheduleSync(); });
        ever(m_device->slmData->sdList.page, this, [this] { scheduleSync(); });
    }
}

QLXRealTableView::~QLXRealTableView() = default;

QLXDevice *QLXRealTableView::device() const
{
    return m_device.data();
}

QStringList QLXRealTableView::cellTexts(QWidget *row)
{
    QStringList out;
    if (!row)
        return out;
    for (QLabel *l : row->findChildren<QLabel *>(QStringLiteral("cell")))
        out << l->text();
    return out;
}

QWidget *QLXRealTableView::detailLink(QWidget *row)
{
    return row ? row->findChild<QWidget *>(QStringLiteral("detailLink")) : nullptr;
}

bool QLXRealTableView::isLinkHovered(QWidget *row)
{
    auto *link = dynamic_cast<DetailLink *>(detailLink(row));
    return link && link->hovered.value();
}

void QLXRealTableView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    qlxstyle::paintWhitePanel(p, rect());
}

QList<int> QLXRealTableView::leastColumnWidths() const
{
    // What a column shows at most: its header, or the longest value it can
    // hold (a time, a duration, a level); a record's name is cut with an
    // ellipsis past a width of its own.
    const QFontMetrics fm(QLXText::textStyle14w400(Qt::black).font());
    const QString time = QStringLiteral("8888-88-88 88:88:88");
    const QString duration = QStringLiteral("888:88:88");
    const QString level = QStringLiteral("888.8");
    QList<int> widths;
    for (int i = 0; i < m_headers.size(); ++i) {
        int w = fm.horizontalAdvance(trKey(m_headers[i]));
        if (i == 0)
            w = std::max(w, fm.horizontalAdvance(QStringLiteral("88888888_888888")));
        else if (i == 1 || i == 2)
            w = std::max(w, fm.horizontalAdvance(time));
        else if (i == 3)
            w = std::max(w, fm.horizontalAdvance(duration));
        else if (i + 1 < m_headers.size())
            w = std::max(w, fm.horizontalAdvance(level));
        else
            w = std::max(w, fm.horizontalAdvance(trKey(QStringLiteral("详情"))));
        widths << w + 2 * kCellPadding + 4;
    }
    return widths;
}

void QLXRealTableView::refitColumns()
{
    m_columnWidths = leastColumnWidths();
    QList<QWidget *> rows = m_rows;
    rows.prepend(m_header);
    for (QWidget *row : rows) {
        const auto cells = row->findChildren<QWidget *>(QStringLiteral("column"), Qt::FindDirectChildrenOnly);
        for (int i = 0; i < cells.size(); ++i)
            cells[i]->setMinimumWidth(m_columnWidths.value(i));
    }
}

void QLXRealTableView::rebuildRows()
{
    for (QWidget *r : m_rows) {
        r->hide();
        r->deleteLater(); // a link may be inside its own tap
    }
    m_rows.clear();
    const std::vector<QStringList> rows = m_rowSource ? m_rowSource() : std::vector<QStringList>();
    QWidget *table = m_header->parentWidget();
    for (size_t i = 0; i < rows.size(); ++i) {
        const QStringList &cells = rows[i];
        auto *row = new FilledRow(i % 2 ? kOddRowFill : QColor(Qt::white), table);
        QList<QWidget *> widgets;
        for (int c = 0; c < kColumns - 1; ++c)
            widgets << new PlainCell(QLXFunctions::visibleText(cells.value(c)), nullptr);
        // A name cut short is read whole under the pointer.
        QLXTooltip::attach(widgets.front(), QLXFunctions::visibleText(cells.value(0)));
        const QString name = cells.value(0);
        QPointer<QLXDevice> device = m_device;
        widgets << new DetailLink(
            [device, name] {
                if (device)
                    device->jumpToHistory(device->appType.value(), name);
            },
            nullptr);
        addCells(row, widgets, m_columnWidths);
        // Before the stretch that keeps the rows at the top.
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, row);
        row->show();
        m_rows << row;
    }
    m_header->raise(); // its shadow falls on the first row
}

void QLXRealTableView::scheduleSync()
{
    if (m_syncQueued)
        return;
    m_syncQueued = true;
    // A reply writes total, page and rows in turn: look once they all stand.
    QTimer::singleShot(0, this, [this] {
        m_syncQueued = false;
        syncPager();
    });
}

void QLXRealTableView::syncPager()
{
    if (!m_device)
        return;
    const int page = m_device->slmData->sdList.page.value();
    if (m_pagerPage.value() != page) {
        // The page a reply answered or a failed query went back to: the pager
        // shows it without asking the meter again.
        m_syncing = true;
        m_pagerPage.set(page);
        m_pager->rebuild();
        m_syncing = false;
    }
    const int total = m_device->slmData->sdList.total.value();
    if (total != m_pagerTotal) {
        // A new page count is reported and asked for.
        m_pagerTotal = total;
        m_pager->setTotal(total);
    }
}

void QLXRealTableView::onPagerReport(qint64, qint64 page, qint64 previous)
{
    if (m_syncing)
        return;
    query(int(page), int(previous));
}

QCoro::Task<void> QLXRealTableView::query(int page, int previous)
{
    QPointer<QLXRealTableView> self(this);
    QPointer<QLXDevice> device = m_device;
    const QLXErrorText error = makeErrorText();
    bool ok = false;
    if (auto *http = httpClient(); http && device)
        ok = co_await http->querySDData(device, page, error);
    // No text: the reply was dropped (another app, a later query) and its
    // page is no longer ours to put back.
    if (ok || !self || !device || error->value().isEmpty())
        co_return;
    device->slmData->sdList.page.set(previous);
    QLXFunctions::showToast(error->value());
}
