/*
 * Shows a pager: a caption with the records per page and the total, a row of page cells, and a box
 * to type a page into. The current page lives in the Observable the caller passes in. rebuild()
 * derives the page count, pulls that page into range, makes new cells from generatePager() and
 * reports through executeCallback(). A tapped cell or a typed number sets the page and then leads
 * to a rebuild. Separately, arrange() moves the controls to a second row when the width is too
 * small for one.
 */
#include "utils/widgets/qlx_table_pager_indicator.h"

#include "platform/registry.h"
#include "utils/qlx_languages.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <cmath>

namespace {
constexpr int kRowHeight = 40;
// The least room between caption and controls for them to share a row.
constexpr int kCaptionGap = 16;
} // namespace

QString pagerItemTypeName(PagerItemTypes t)
{
    switch (t) {
    case PagerItemTypes::prev:
        return QStringLiteral("PagerItemTypes.prev");
    case PagerItemTypes::next:
        return QStringLiteral("PagerItemTypes.next");
    case PagerItemTypes::ellipsis:
        return QStringLiteral("PagerItemTypes.ellipsis");
    case PagerItemTypes::number:
        break;
    }
    return QStringLiteral("PagerItemTypes.number");
}

QString PagerCell::label() const
{
    switch (type) {
    case PagerItemTypes::prev:
        return QStringLiteral("<");
    case PagerItemTypes::next:
        return QStringLiteral(">");
    case PagerItemTypes::ellipsis:
        return QStringLiteral("...");
    case PagerItemTypes::number:
        break;
    }
    // Pages are counted from 0 inside and from 1 on the screen.
    return QString::number(page.value_or(0) + 1);
}

PagerIndicatorItem::PagerIndicatorItem(PagerCell cell, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_cell(std::move(cell)), m_onTap(std::move(onTap))
{
    setFixedSize(widthFor(m_cell.label()), 30);
    // An ellipsis carries no page, so it gets no hand cursor, and tap() changes nothing for it.
    setCursor(m_cell.page ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Leaves 8 pixels on each side of the label, with 30 as the least: a label 20 wide gives 36, one
// 10 wide gives 30. The font has to match the one paintEvent() uses.
int PagerIndicatorItem::widthFor(const QString &label)
{
    const QFont f = QLXText::textStyle14w400(Qt::black).font();
    return std::max(30, QFontMetrics(f).horizontalAdvance(label) + 16);
}

void PagerIndicatorItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_cell.selected) {
        p.setPen(QPen(QColor::fromRgba(0xFF170051), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    }
    p.setFont(QLXText::textStyle14w400(Qt::black).font());
    p.setPen(Qt::black);
    p.drawText(rect(), Qt::AlignCenter, m_cell.label());
}

// Accepting the press is what makes the release arrive at this cell.
void PagerIndicatorItem::mousePressEvent(QMouseEvent *e)
{
    e->accept();
}

void PagerIndicatorItem::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap)
        m_onTap();
}

// P is the number of pages and c the current one, counted from 0 and expected within 0 to P - 1.
// The first and last page have fixed cells; between them stands a window of up to five pages
// around c. For P = 12 and c = 5 the window is 3 to 7, and the labels read < 1 2 ... 4 5 6 7 8 ...
// 11 12 >.
std::vector<PagerCell> QLXTablePagerIndicator::generatePager(qint64 P, qint64 c)
{
    constexpr qint64 visible = 5;
    constexpr qint64 side = 2;
    std::vector<PagerCell> out;
    // No records, no pages: not even a "1" to frame.
    if (P <= 0)
        return out;
    // An arrow shows only where it leads somewhere: none before the first
    // page, none after the last.
    if (c >= 1)
        out.push_back({PagerItemTypes::prev, c - 1, false});
    out.push_back({PagerItemTypes::number, 0, c == 0});
    std::vector<qint64> window;
    // The window keeps to pages 1 to P - 2, as both end pages have their own cells. With one or
    // two pages it stays empty.
    for (qint64 i = std::max<qint64>(c - side, 1); i <= std::min<qint64>(c + side, P - 2); ++i)
        window.push_back(i);
    bool reachStart = !window.empty() && window.front() == 1;
    bool reachEnd = !window.empty() && window.back() == P - 2;
    // Near an end the window comes out short and is filled up towards the other side, so the
    // number of cells stays steady. For P = 10 and c = 0 it starts as 1, 2 and grows to 1 to 5;
    // for c = 9 it starts as 7, 8 and grows to 4 to 8.
    if (qint64(window.size()) < visible) {
        qint64 k = visible - qint64(window.size());
        if (reachStart) {
            for (qint64 next = window.back() + 1; k > 0 && next < P - 1; ++next, --k) {
                window.push_back(next);
                if (next == P - 2)
                    reachEnd = true;
            }
        }
        if (reachEnd) {
            for (qint64 prev = window.front() - 1; k > 0 && prev >= 1; --prev, --k) {
                window.insert(window.begin(), prev);
                if (prev == 1)
                    reachStart = true;
            }
        }
    }
    for (qint64 i : window)
        out.push_back({PagerItemTypes::number, i, i == c});
    if (P > 1)
        out.push_back({PagerItemTypes::number, P - 1, c == P - 1});
    const bool hasNext = c < P - 1;
    if (hasNext)
        out.push_back({PagerItemTypes::next, c + 1, false});
    // A window still under five already holds every page between the first and the last, so
    // nothing is left out and no ellipsis is needed.
    const bool full = qint64(window.size()) >= visible;
    if (!reachStart && full) {
        std::vector<PagerCell> ins{{PagerItemTypes::number, 1, c == 1}};
        // The ellipsis appears only where pages are skipped: a window that starts at 2 follows
        // page 1 directly.
        if (window.front() > 2)
            ins.push_back({PagerItemTypes::ellipsis, std::nullopt, false});
        // After the cell of page 0 (which stands after "prev", if any).
        out.insert(out.begin() + (c >= 1 ? 2 : 1), ins.begin(), ins.end());
    }
    // The position is counted from the end, so cells inserted at the front do not shift it.
    if (!reachEnd && full) {
        std::vector<PagerCell> ins;
        if (window.back() < P - 3)
            ins.push_back({PagerItemTypes::ellipsis, std::nullopt, false});
        ins.push_back({PagerItemTypes::number, P - 2, c == P - 2});
        // Before the cell of the last page (which stands before "next", if any).
        out.insert(out.end() - (hasNext ? 2 : 1), ins.begin(), ins.end());
    }
    return out;
}

// The page pointer is kept but not owned, so it must stay valid as long as this widget uses it.
// When it is null, page 0 is shown and neither taps nor the go-to box change anything.
QLXTablePagerIndicator::QLXTablePagerIndicator(qint64 total, qint64, PageChanged onPageChanged,
                                               const QLXTextStyle &textStyle, Observable<qint64> *page,
                                               QWidget *parent)
    : QWidget(parent), m_total(total), m_onPageChanged(std::move(onPageChanged)), m_textStyle(textStyle),
      m_page(page)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_top = new QHBoxLayout();
    m_top->setSpacing(0);
    m_bottom = new QHBoxLayout();
    m_bottom->setSpacing(0);
    col->addLayout(m_top);
    col->addLayout(m_bottom);
    m_caption = new QLXText(QString(), m_textStyle, Qt::AlignLeft | Qt::AlignVCenter, this);
    m_controls = new QWidget(this);
    auto *row = new QHBoxLayout(m_controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_cellBox = new QWidget(m_controls);
    auto *cellRow = new QHBoxLayout(m_cellBox);
    cellRow->setContentsMargins(0, 0, 0, 0);
    cellRow->setSpacing(4);
    row->addWidget(m_cellBox);
    row->addSpacing(8);
    row->addWidget(
        new QLXText(QStringLiteral("前往"), m_textStyle, Qt::AlignLeft | Qt::AlignVCenter, m_controls));
    row->addSpacing(4);
    m_goTo = new QLineEdit(m_controls);
    m_goTo->setFixedSize(40, 30);
    m_goTo->setFont(m_textStyle.font());
    m_goTo->setAlignment(Qt::AlignCenter);
    m_goTo->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid rgba(0,0,0,51); border-radius: 4px;"
                                         " background: white; padding: 0 2px; }"
                                         "QLineEdit:focus { border-color: #020D1F; }"));
    // Whole numbers without a leading zero; anything else never shows.
    m_goTo->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[1-9]\\d{0,17}")), m_goTo));
    connect(m_goTo, &QLineEdit::returnPressed, this, [this] { goTo(); });
    row->addWidget(m_goTo);
    row->addSpacing(4);
    row->addWidget(
        new QLXText(QStringLiteral("页"), m_textStyle, Qt::AlignLeft | Qt::AlignVCenter, m_controls));
    place(false); // until it is laid out
    // The caption is put together from translated pieces, so it has to be composed again for a new
    // language.
    ever(Registry::locale(), this, [this] { m_caption->setKey(caption()); });
    rebuild();
}

// Only the controls count for the width, because at that width arrange() gives them a row of their
// own. The height is the one place() has fixed.
QSize QLXTablePagerIndicator::minimumSizeHint() const
{
    return QSize(m_controls->sizeHint().width(), height());
}

void QLXTablePagerIndicator::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    arrange();
}

bool QLXTablePagerIndicator::event(QEvent *e)
{
    const bool done = QWidget::event(e);
    // A layout request comes when a child's size hint changes, for instance through a longer
    // caption or more cells, and then one row may no longer do although the width is the same.
    if (e->type() == QEvent::LayoutRequest)
        arrange();
    return done;
}

// A caption of 200 and controls of 400 need 616 pixels, so at 615 there are two rows. place() runs
// only when the answer changes; otherwise the layout request it causes itself would lead to
// placing again and again.
void QLXTablePagerIndicator::arrange()
{
    const int oneRow = m_caption->sizeHint().width() + kCaptionGap + m_controls->sizeHint().width();
    if (const bool two = width() < oneRow; two != m_twoRows)
        place(two);
}

// Stores the choice for the next comparison in arrange(), then empties both rows, stretches
// included, and fills them afresh. The fixed height becomes 40 or 80.
void QLXTablePagerIndicator::place(bool two)
{
    m_twoRows = two;
    for (QHBoxLayout *row : {m_top, m_bottom})
        while (QLayoutItem *item = row->takeAt(0))
            delete item; // the widgets stay
    m_top->addWidget(m_caption);
    m_top->addStretch(1);
    if (two)
        m_bottom->addStretch(1);
    (two ? m_bottom : m_top)->addWidget(m_controls);
    setFixedHeight(two ? 2 * kRowHeight : kRowHeight);
}

// %3 stands twice in the pattern and a single arg() fills both places. The order of the arg()
// calls has to follow the numbers.
QString QLXTablePagerIndicator::caption() const
{
    return QStringLiteral("%1 %2\t%3,\t%4\t%5\t%3")
        .arg(QLXSettingsLanguage::translate(QStringLiteral("每页")))
        .arg(m_pageEach)
        .arg(QLXSettingsLanguage::translate(QStringLiteral("条")))
        .arg(QLXSettingsLanguage::translate(QStringLiteral("共")))
        .arg(m_total);
}

void QLXTablePagerIndicator::setTotal(qint64 total)
{
    m_total = total;
    rebuild();
}

void QLXTablePagerIndicator::rebuild()
{
    // Rounding up counts a partly filled last page: at 20 per page, 101 records make 6 pages and 0
    // records make none. m_pageEach must not be 0.
    m_totalPages = qint64(std::ceil(double(m_total) / m_pageEach));
    if (m_page) {
        // Never show, or ask for, a page outside the list.
        const qint64 last = std::max<qint64>(m_totalPages - 1, 0);
        // If the list shrinks from 6 pages to 3 while page 5 is current, the page becomes 2. A
        // value within range is not set again.
        if (m_page->value() > last || m_page->value() < 0)
            m_page->set(std::clamp<qint64>(m_page->value(), 0, last));
    }
    m_caption->setKey(caption());
    // Deletes the cells at once, so none of them may be in the middle of its own mouse handler;
    // tap() queues its rebuild for this reason.
    qDeleteAll(m_cells);
    m_cells.clear();
    const qint64 c = m_page ? m_page->value() : 0;
    // The number typed into the go-to box was for the page shown then.
    if (m_shownPage && *m_shownPage != c)
        m_goTo->clear();
    m_shownPage = c;
    auto *cellRow = static_cast<QHBoxLayout *>(m_cellBox->layout());
    const std::vector<PagerCell> cells = generatePager(m_totalPages, c);
    // A missing arrow keeps its room, so the page buttons stay under the pointer.
    const int arrowRoom = PagerIndicatorItem::widthFor(QStringLiteral("<")) + cellRow->spacing();
    const bool hasPrev = !cells.empty() && cells.front().type == PagerItemTypes::prev;
    const bool hasNext = !cells.empty() && cells.back().type == PagerItemTypes::next;
    // With an arrow 30 wide and a spacing of 4, the margin that stands in for it is 34.
    cellRow->setContentsMargins(hasPrev ? 0 : arrowRoom, 0, hasNext ? 0 : arrowRoom, 0);
    QPointer<QLXTablePagerIndicator> self(this);
    for (const PagerCell &cell : cells) {
        auto *item = new PagerIndicatorItem(cell, [self, cell] {
            if (self)
                self->tap(cell);
        });
        cellRow->addWidget(item);
        m_cells << item;
    }
    // Comes last, when the cells and the caption already match the state being reported.
    executeCallback();
}

QStringList QLXTablePagerIndicator::cellLabels() const
{
    QStringList out;
    for (auto *c : m_cells)
        out << c->cell().label();
    return out;
}

// Reports only when the page or the number of pages has changed, so a new total that gives the
// same page count stays silent. The first report passes the current page as the previous one too.
// Both values are stored before the callback runs, so a rebuild it leads to does not report the
// same state twice.
void QLXTablePagerIndicator::executeCallback()
{
    const qint64 page = m_page ? m_page->value() : 0;
    if (m_lastTotalPages && *m_lastTotalPages == m_totalPages && m_lastPage && *m_lastPage == page)
        return;
    const qint64 previous = m_lastPage.value_or(page);
    m_lastTotalPages = m_totalPages;
    m_lastPage = page;
    if (m_onPageChanged)
        m_onPageChanged(m_totalPages, page, previous);
}

// The callback hears of the new page at once, before the cells change. The queued rebuild then
// reports nothing more unless the page or the page count has changed again.
void QLXTablePagerIndicator::tap(const PagerCell &cell)
{
    if (cell.page && m_page) {
        m_page->set(*cell.page);
        // The cells are rebuilt later: this one is still running.
        QPointer<QLXTablePagerIndicator> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    self->rebuild();
            },
            Qt::QueuedConnection);
    }
    executeCallback();
}

// Turns the typed number, counted from 1, into a page within the list: with 10 pages, 3 leads to
// page 2 and 99 to page 9. The validator allows at most 18 digits, which fit into qint64, and an
// empty box fails the conversion.
void QLXTablePagerIndicator::goTo()
{
    bool ok = false;
    const qint64 n = m_goTo->text().toLongLong(&ok);
    if (!ok || !m_page)
        return;
    // With no pages at all the bounds cross; page 0 is the only sound answer.
    const qint64 target = std::max<qint64>(std::min<qint64>(std::max<qint64>(n - 1, 0), m_totalPages - 1), 0);
    m_page->set(target);
    // No cell is running here, so the rebuild need not be queued.
    rebuild();
    // rebuild() clears the box when the page has changed, so the text is written after it. It
    // shows the page actually reached: 10 after 99 was typed for 10 pages.
    m_goTo->setText(QString::number(target + 1));
    m_goTo->end(false);
}
