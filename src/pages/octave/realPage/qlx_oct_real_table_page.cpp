/*
 * Shows the band levels of one chart as a painted table, with page buttons below it while the
 * meter runs 1/3 octave bands. rebuild reads the configuration and the meter into the header and
 * row lists, which the painted widget sees through pointers, then adjusts the heights and
 * repaints. A page button just writes the page number to the configuration; the observer attached
 * in rebuild turns that into the next rebuild.
 */
#include "pages/octave/realPage/qlx_oct_real_table_page.h"

#include "data/cfg/qlx_oct_cfg.h"
#include "data/qlx_device.h"
#include "platform/registry.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/qlx_functions.h"
#include "utils/widgets/qlx_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr int kBoxMargin = 2;

// The table itself, painted: a header row and alternating band rows, all
// columns sharing the width.
class BandTable : public QWidget
{
public:
    // Keeps pointers to the owner's lists, not copies: the lists must outlive this widget, and
    // after changing them the owner calls refit and update.
    BandTable(const QStringList *headers, const QList<QStringList> *rows, QWidget *parent)
        : QWidget(parent), m_headers(headers), m_rows(rows)
    {
        setObjectName(QStringLiteral("octBandTable"));
    }

    void refit()
    {
        // One header row, one row per band and the margin above and below: ten bands take eleven
        // row heights plus 4 px. Without bands the header remains.
        setFixedHeight(int(1 + m_rows->size()) * QLXOctRealTableView::kRowHeight + 2 * kBoxMargin);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 8, 8);
        p.setClipPath(clip);
        p.fillRect(rect(), Qt::white);
        const QRectF area = QRectF(rect()).adjusted(kBoxMargin, kBoxMargin, -kBoxMargin, -kBoxMargin);
        const int cols = int(m_headers->size());
        // Keeps the division by the column count below from dividing by zero, and skips a widget
        // too small for its margins.
        if (cols == 0 || area.width() <= 0 || area.height() <= 0)
            return;
        const double colW = area.width() / cols;
        const int rh = QLXOctRealTableView::kRowHeight;
        const QFont font = QLXText::textStyle14w400(Qt::black).font();
        p.setFont(font);

        // Header cells with their soft shadow.
        const QRectF head(area.left(), area.top(), area.width(), rh);
        // Three shifted copies of the header, the farthest first: 6 px down at opacity 0.35, 4 px
        // at about 0.23, 2 px at about 0.12. The header itself is then painted over them.
        for (int k = 3; k >= 1; --k) {
            QColor sh = QColor::fromRgba(0xFFEBEDF0);
            sh.setAlphaF(0.35 * k / 3.0);
            p.fillRect(head.translated(0, 2.0 * k), sh);
        }
        p.fillRect(head, QColor::fromRgba(0xFFF7F8FA));
        p.setPen(Qt::black);
        for (int c = 0; c < cols; ++c)
            p.drawText(QRectF(area.left() + c * colW, head.top(), colW, rh), Qt::AlignCenter,
                       m_headers->at(c));

        for (int r = 0; r < m_rows->size(); ++r) {
            // The extra row height skips the header, so band 0 starts right below it.
            const QRectF row(area.left(), area.top() + (r + 1) * rh, area.width(), rh);
            p.fillRect(row, r % 2 == 0 ? QColor(Qt::white) : QColor::fromRgba(0xFFFAFAFA));
            const QStringList &cells = m_rows->at(r);
            p.setPen(Qt::black);
            // A row with fewer cells than there are headers leaves the remaining columns blank,
            // and surplus cells are not drawn.
            for (int c = 0; c < cols && c < cells.size(); ++c)
                p.drawText(QRectF(area.left() + c * colW, row.top(), colW, rh), Qt::AlignCenter, cells[c]);
        }
    }

private:
    const QStringList *m_headers;
    const QList<QStringList> *m_rows;
};
} // namespace

QLXOctRealTableView::QLXOctRealTableView(QLXDevice *device, int chartIndex, QLXOctCfg *octCfg,
                                         QWidget *parent)
    : QWidget(parent), m_device(device), m_chartIndex(chartIndex), m_cfg(octCfg)
{
    setObjectName(QStringLiteral("octRealTableView"));
    setMaximumHeight(468);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(10, 5, 10, 5);
    col->setSpacing(0);
    auto *table = new BandTable(&m_headers, &m_rows, this);
    m_table = table;
    col->addWidget(m_table);
    col->addStretch(1);
    m_pager = new QWidget(this);
    auto *pr = new QHBoxLayout(m_pager);
    pr->setContentsMargins(0, 0, 0, 0);
    pr->setSpacing(5);
    pr->addStretch(1);
    col->addWidget(m_pager);

    // Comes after the layout is complete, because rebuild uses both the table and the pager.
    rebuild();
    if (m_device) {
        ever(m_device->realDataTick, this, [this] { rebuild(); });
        ever(m_device->appType, this, [this] { rebuild(); });
    }
    ever(Registry::locale(), this, [this] { rebuild(); });
}

QString QLXOctRealTableView::bandLabel(double hz)
{
    // Five decimals are printed and the trailing zeros cut: 31.5 becomes "31.5 Hz" and 1250
    // becomes "1.25k Hz".
    if (hz < 1000)
        return QLXFunctions::trimTrailingZeros(QString::number(hz, 'f', 5)) + QStringLiteral(" Hz");
    return QLXFunctions::trimTrailingZeros(QString::number(hz / 1000, 'f', 5)) + QStringLiteral("k Hz");
}

std::shared_ptr<QLXOctChartCfg> QLXOctRealTableView::chartCfg() const
{
    return m_cfg ? m_cfg->getChartCfg(m_chartIndex) : nullptr;
}

void QLXOctRealTableView::rebuild()
{
    const auto cfg = chartCfg();
    const bool thirds = m_device && m_device->appType.value() == QLXAppType::oct3;
    // The page of this chart drives the table while 1/3-octave bands show.
    QObject::disconnect(m_pageConn);
    // The connection of the previous rebuild has just been dropped. Otherwise connections would
    // pile up and one page change would rebuild several times.
    if (cfg && thirds)
        m_pageConn = ever(cfg->pageNum, this, [this] { rebuild(); });

    const QStringList keys = cfg ? cfg->listContent : QStringList();
    m_headers = QStringList{trKey(QStringLiteral("频率"))} + keys;
    m_rows.clear();
    const int page = cfg ? cfg->pageNum.value() : 0;
    if (m_device) {
        // Only 1/3 octave bands are paged here; for other kinds the stored page is ignored and
        // page 0 is asked for. The label comes first in the row, under the frequency header,
        // followed by the values for the keys.
        for (double hz : m_device->getOctFreq(thirds ? page : 0))
            m_rows.append(QStringList{bandLabel(hz)} + m_device->getOctValues(keys, hz));
    }
    // The cast holds because the constructor creates m_table as a BandTable. The height depends on
    // the row count, which has just changed.
    static_cast<BandTable *>(m_table)->refit();
    if (thirds) {
        // The table in a 345 px box, the pager below it.
        setFixedHeight(5 + 345 + 28 + 5);
    } else {
        // setFixedHeight in the other branch pins both the minimum and the maximum to 383, so both
        // are released here when the meter leaves 1/3 octave bands.
        setMinimumHeight(0);
        setMaximumHeight(468);
    }
    m_table->update();

    // Buttons are remade only when the band kind or the shown page changes. Data ticks also come
    // through here, and replacing a button between press and release would lose the tap.
    if (thirds != m_thirds || (thirds && page != m_shownPage)) {
        m_thirds = thirds;
        m_shownPage = page;
        rebuildPageButtons();
    }
}

void QLXOctRealTableView::rebuildPageButtons()
{
    // A tap on a page button lands here: the old buttons go after the tap.
    for (QLXElevatedButton *b : std::as_const(m_pageButtons)) {
        // Hidden at once, because deletion waits for the event loop and the old buttons would
        // otherwise show beside the new ones.
        b->hide();
        b->deleteLater();
    }
    m_pageButtons.clear();
    m_pager->setVisible(m_thirds);
    if (!m_thirds)
        return;
    // This is the row made in the constructor; the stretch at its front pushes the buttons to the
    // right.
    auto *row = static_cast<QHBoxLayout *>(m_pager->layout());
    // Pages count from 0 and labels from 1: the button "2" sets page 1.
    for (int i = 0; i < 3; ++i) {
        QLXElevatedButton::Options o;
        o.text = QString::number(i + 1);
        o.width = 28;
        o.height = 28;
        o.inset = QMargins(0, 0, 0, 0);
        o.color = Qt::white;
        o.hoverColor = QColor::fromRgba(0x19000000);
        o.borderColor = i == m_shownPage ? QColor(Qt::black) : QColor::fromRgba(0x66000000);
        QLXTextStyle st = QLXText::textStyle14w800();
        st.color = Qt::black;
        o.textStyle = st;
        QPointer<QLXOctRealTableView> self(this);
        o.onTap = [self, i] {
            if (!self)
                return;
            if (auto cfg = self->chartCfg())
                cfg->pageNum.set(i);
        };
        auto *b = new QLXElevatedButton(o, m_pager);
        b->setObjectName(QStringLiteral("octPage%1").arg(i + 1));
        row->addWidget(b);
        m_pageButtons.append(b);
    }
}
