/*
 * Builds the band table as a widget of rows and replaces that widget whole whenever the page or
 * the language changes. A 1/3 octave table with a configuration gets a pager: a button writes
 * pageNum, and the observer of pageNum calls showPage(), which builds the new rows. Other tables
 * have a single set of rows and no pager. The row given at construction stays the same for the
 * widget's life.
 */
#include "pages/common/qlx_oct_history_table_view.h"

#include "data/cfg/qlx_oct_chart_cfg.h"
#include "data/octave/qlx_oct_history_data.h"
#include "pages/common/qlx_history_table_cell.h"
#include "platform/registry.h"
#include "report/qlx_report_data.h"
#include "utils/qlx_functions.h"
#include "utils/widgets/qlx_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// A page button: a bold number that writes the page when pressed.
class PageButton : public QLabel
{
public:
    // The page counts from 0 and the label from 1: page 0 reads "1" and is named octPage1.
    PageButton(int page, std::function<void(int)> onTap, QWidget *parent)
        : QLabel(QString::number(page + 1), parent), m_page(page), m_onTap(std::move(onTap))
    {
        QLXTextStyle s = QLXText::textStyle14w800();
        setFont(s.font());
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("octPage%1").arg(page + 1));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Acts only when the left button is let go inside the label, so dragging off it calls the
        // press back.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap)
            m_onTap(m_page);
    }

private:
    int m_page;
    std::function<void(int)> m_onTap;
};
} // namespace

QLXOctHistoryTableView::QLXOctHistoryTableView(QLXAppType appType, std::shared_ptr<QLXOctChartCfg> chartCfg,
                                               std::shared_ptr<QLXOctHistoryData> data,
                                               std::optional<qint64> atRow, QWidget *parent)
    : QWidget(parent), m_appType(appType), m_chartCfg(std::move(chartCfg)), m_data(std::move(data)),
      m_row(atRow)
{
    setObjectName(QStringLiteral("octHistoryTable"));
    setFixedHeight(kHeight);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_box = new QWidget(this);
    auto *boxLayout = new QVBoxLayout(m_box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->setSpacing(0);
    col->addWidget(m_box);
    // The head row holds a translation; it follows the language in place.
    connect(Registry::locale().notifier(), &ObservableNotifier::changed, this, [this] { relabel(); });

    // Without the 1/3 octave type or a configuration there is no pageNum to follow, so the rows
    // are built once for page 0.
    if (m_appType != QLXAppType::oct3 || !m_chartCfg) {
        m_rows = buildRows(0, m_box);
        boxLayout->addWidget(m_rows);
        boxLayout->addStretch(1);
        return;
    }
    // Room for 13 rows of 26, which take 338, head row included. With the pager's 30 this makes
    // 375 of the 438 in kHeight; the stretch at the end takes the rest.
    m_box->setFixedHeight(345);
    auto *pager = new QWidget(this);
    pager->setFixedHeight(30);
    auto *row = new QHBoxLayout(pager);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addStretch(1);
    std::weak_ptr<QLXOctChartCfg> weak = m_chartCfg;
    for (int p = 0; p < 3; ++p) {
        auto *b = new PageButton(
            p,
            [weak](int page) {
                // Only the page is written here; the table changes through the observer set at the
                // end of the constructor, so a page written elsewhere shows up as well.
                if (auto cfg = weak.lock())
                    cfg->pageNum.set(page);
            },
            pager);
        m_pageButtons << b;
        row->addWidget(b);
    }
    col->addWidget(pager);
    col->addStretch(1);
    // Called after the buttons exist, because showPage() also colours them.
    showPage();
    ever(m_chartCfg->pageNum, this, [this] { showPage(); });
}

// Paged tables go through showPage() and so keep their page; the others swap their rows in place.
void QLXOctHistoryTableView::relabel()
{
    if (!m_rows)
        return;
    if (m_appType == QLXAppType::oct3 && m_chartCfg) {
        showPage();
        return;
    }
    auto *layout = static_cast<QVBoxLayout *>(m_box->layout());
    // The position is read while the old rows are still in the layout, so that the new ones land
    // in the same place, above the stretch.
    const int at = layout->indexOf(m_rows);
    m_rows->hide();
    m_rows->deleteLater();
    m_rows = buildRows(0, m_box);
    layout->insertWidget(std::max(0, at), m_rows);
}

// Needs m_chartCfg; both callers make sure of it first.
void QLXOctHistoryTableView::showPage()
{
    const int page = m_chartCfg->pageNum.value();
    if (m_rows) {
        // deleteLater() waits for the event loop, so the old rows are hidden at once to keep them
        // from showing beside the new ones.
        m_rows->hide();
        m_rows->deleteLater();
    }
    m_rows = buildRows(page, m_box);
    static_cast<QVBoxLayout *>(m_box->layout())->insertWidget(0, m_rows);
    // Only on the first call are the new rows the layout's sole item; afterwards the stretch is
    // there already, so it is added just once.
    if (m_box->layout()->count() == 1)
        static_cast<QVBoxLayout *>(m_box->layout())->addStretch(1);
    for (int i = 0; i < m_pageButtons.size(); ++i) {
        QPalette pal = m_pageButtons[i]->palette();
        // The current page is black, the others black at 0x66 of 0xff, which is 40 percent
        // opacity.
        pal.setColor(QPalette::WindowText, i == page ? QColor(Qt::black) : QColor::fromRgba(0x66000000));
        m_pageButtons[i]->setPalette(pal);
    }
}

QWidget *QLXOctHistoryTableView::buildRows(int page, QWidget *parent)
{
    ++m_builds;
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("octBandRows"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // With no configuration the table has the band column alone.
    const QStringList keys = m_chartCfg ? m_chartCfg->listContent : QStringList();
    QStringList head{QLXReportData::getTranslateStr(QStringLiteral("频率"))};
    head << keys; // quantity keys are shown as they are
    col->addWidget(QLXHistoryTableCell::row(head, QLXHistoryTableCell::headFill, kCellHeight, w));
    // Without a record there are no bands, leaving just the head row; the loop below can thus use
    // m_data unchecked.
    const QList<double> freqs = m_data ? m_data->getOctFreq(page) : QList<double>();
    // The spectra of the row itself, where its time comes twice.
    const auto at = m_data ? m_data->rowTime(m_row) : std::nullopt;
    for (int i = 0; i < freqs.size(); ++i) {
        QStringList cells{bandLabel(freqs[i])};
        // A row without a time is asked for with a null QDateTime and pass 0.
        cells << m_data->getOctValues(keys, at ? at->time : QDateTime(), freqs[i], at ? at->pass : 0);
        col->addWidget(QLXHistoryTableCell::row(
            cells, i % 2 == 0 ? QColor(Qt::white) : QLXHistoryTableCell::oddFill, kCellHeight, w));
    }
    // One row more than the bands, for the head: 11 bands give 12 * 26 = 312.
    w->setFixedHeight(int(freqs.size() + 1) * kCellHeight);
    return w;
}

QString QLXOctHistoryTableView::bandLabel(double hz)
{
    // From 1000 Hz on the number is in thousands: 12500 becomes "12.50000", then "12.5" and "12.5k
    // Hz", while 31.5 keeps its unit.
    const QString number =
        hz >= 1000 ? QLXFunctions::trimTrailingZeros(QString::number(hz / 1000, 'f', 5)) + QStringLiteral("k")
                   : QLXFunctions::trimTrailingZeros(QString::number(hz, 'f', 5));
    return number + QStringLiteral(" Hz");
}

QList<QStringList> QLXOctHistoryTableView::rowTexts() const
{
    QList<QStringList> out;
    if (!m_rows)
        return out;
    // children() keeps the order of creation, which puts the head row first; it also lists the
    // layout, which the cast drops.
    for (QObject *child : m_rows->children()) {
        auto *row = qobject_cast<QWidget *>(child);
        if (!row)
            continue;
        QStringList texts;
        for (auto *c : row->findChildren<QLXHistoryTableCell *>(QString(), Qt::FindDirectChildrenOnly))
            texts << c->text();
        out << texts;
    }
    return out;
}
