/*
 * Shows the latest meter values as a wrapping block of tiles under a header with a settings
 * button. Rebuilding and updating are kept apart: a changed key list deletes and recreates the
 * tiles, while a live tick only rewrites text and colour of the existing ones. The tile list and
 * the value list run in parallel, one entry per key in the configuration's order, and must be
 * changed together. The tile area places its children itself and reports its height from its
 * width.
 */
#include "pages/SLM/realPage/qlx_slm_real_digital_view.h"

#include "data/cfg/qlx_slm_chart_cfg.h"
#include "data/qlx_device.h"
#include "pages/SLM/realPage/qlx_real_level_chart.h"
#include "pages/SLM/realPage/qlx_real_section_header.h"
#include "pages/SLM/realPage/qlx_real_view_actions.h"
#include "pages/qlx_meter_app_scope.h"
#include "utils/widgets/qlx_text.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int kTileW = 200;
constexpr int kTileH = 54;
constexpr int kTileGap = 16;
// The gear is drawn light (for the dark bars); on this white page it takes
// the icon colour of the chart toolbars.
const QColor kSettingTint = Qt::black;

// Fixed-size tiles left to right, wrapping to new rows.
class TileFlow : public QWidget
{
public:
    explicit TileFlow(QWidget *parent) : QWidget(parent)
    {
        QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // Makes a parent layout ask heightForWidth() for the height, so the area grows by whole
        // rows as it gets narrower.
        p.setHeightForWidth(true);
        setSizePolicy(p);
    }

    // The tiles must already be children of this area; the list only holds pointers to them. The
    // geometry update tells the parent layout that the row count may have changed.
    void setTiles(const QList<QWidget *> &tiles)
    {
        m_tiles = tiles;
        place();
        updateGeometry();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override
    {
        const int n = int(m_tiles.size());
        if (n == 0)
            return 0;
        // The last tile of a row needs no gap, so one gap is added to the width before dividing.
        // At 632 px this gives 648 / 216 = 3 tiles, at 631 px only 2. The lower bound of 1 avoids
        // a division by zero in narrow areas.
        const int perRow = std::max(1, (w + kTileGap) / (kTileW + kTileGap));
        // Rounds up: 5 tiles at 3 per row give (5 + 2) / 3 = 2 rows, which are 2 * 54 + 16 = 124
        // px high.
        const int rows = (n + perRow - 1) / perRow;
        return rows * kTileH + (rows - 1) * kTileGap;
    }
    QSize sizeHint() const override { return QSize(kTileW, heightForWidth(width() > 0 ? width() : kTileW)); }
    QSize minimumSizeHint() const override { return QSize(kTileW, 0); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        place();
        // The row count follows the width.
        if (height() != heightForWidth(width()))
            updateGeometry();
    }

private:
    void place()
    {
        // Must stay the same formula as in heightForWidth(), or tiles would fall outside the
        // reported height. With 3 per row, tile 4 goes to column 1 of row 1, at x = 216 and y =
        // 70.
        const int perRow = std::max(1, (width() + kTileGap) / (kTileW + kTileGap));
        for (int i = 0; i < m_tiles.size(); ++i)
            m_tiles[i]->setGeometry((i % perRow) * (kTileW + kTileGap), (i / perRow) * (kTileH + kTileGap),
                                    kTileW, kTileH);
    }

    QList<QWidget *> m_tiles;
};

class Tile : public QWidget
{
public:
    Tile(const QString &key, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("realDigitalTile"));
        setFixedSize(kTileW, kTileH);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 11, 16, 11);
        row->setSpacing(0);
        const Qt::Alignment bottom = Qt::AlignLeft | Qt::AlignBottom;
        // Keys are shown as the meter spells them, so plain labels, not text keys.
        auto *first = new QLabel(key.left(1), this);
        first->setFont(QLXText::textStyle24w400(Qt::black).font());
        first->setTextFormat(Qt::PlainText);
        auto *rest = new QLabel(key.mid(1), this);
        rest->setFont(QLXText::textStyle14w400(Qt::black).font());
        rest->setTextFormat(Qt::PlainText);
        row->addWidget(first, 0, bottom);
        row->addWidget(rest, 0, bottom);
        row->addStretch(1);
        value = new QLXText(QStringLiteral("-"), QLXText::textStyle24w400(Qt::black), bottom, this);
        value->setObjectName(QStringLiteral("realDigitalValue"));
        row->addWidget(value, 0, bottom);
        auto *unit = new QLabel(QStringLiteral("dB"), this);
        unit->setFont(QLXText::textStyle14w400(Qt::black).font());
        row->addWidget(unit, 0, bottom);
        // Kept whole beside the split labels, because updateValues() asks the meter by it.
        this->key = key;
    }

    QString key;
    QLXText *value = nullptr;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(0x0F040C25));
        p.drawRoundedRect(rect(), 8, 8);
    }
};
} // namespace

QLXSlmRealDigitalView::QLXSlmRealDigitalView(QLXDevice *device, std::shared_ptr<QLXSLMChartCfg> chartCfg,
                                             QWidget *parent)
    : QWidget(parent), m_device(device), m_cfg(std::move(chartCfg))
{
    setObjectName(QStringLiteral("realDigitalView"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_header = new QLXRealSectionHeader(
        QStringLiteral("实时数据"), QStringLiteral("images/set_out.png"), QStringLiteral("images/set_in.png"),
        [this] { openSetting(); }, kSettingTint, this);
    col->addWidget(m_header);
    col->addSpacing(12);
    col->addWidget(qlxRealRule(this));
    col->addSpacing(16);
    m_tileArea = new TileFlow(this);
    col->addWidget(m_tileArea);

    // Needs the tile area made above; from here on a tick only calls updateValues().
    rebuildTiles();
    if (m_device)
        ever(m_device->realDataTick, this, [this] { updateValues(); });
}

void QLXSlmRealDigitalView::rebuildTiles()
{
    // The value texts are children of the tiles and die with them, so both lists are cleared at
    // once. The tile area still holds the old pointers until setTiles() below, so nothing in
    // between may make it place its tiles.
    qDeleteAll(m_tiles);
    m_tiles.clear();
    m_values.clear();
    if (!m_cfg)
        return;
    // An emptied list shows "LAF" again, and the configuration keeps it.
    if (m_cfg->listContent.isEmpty())
        m_cfg->listContent.append(QStringLiteral("LAF"));
    for (const QString &key : std::as_const(m_cfg->listContent)) {
        auto *tile = new Tile(key, m_tileArea);
        // A child made after its parent is already visible stays hidden until it is shown.
        tile->show();
        m_tiles.append(tile);
        m_values.append(tile->value);
    }
    // The cast holds because the constructor makes the tile area as a TileFlow; the member is a
    // plain QWidget since that type is local to this source.
    static_cast<TileFlow *>(m_tileArea)->setTiles(m_tiles);
    updateValues();
}

void QLXSlmRealDigitalView::updateValues()
{
    for (int i = 0; i < m_values.size(); ++i) {
        const QString key = static_cast<Tile *>(m_tiles[i])->key;
        // Without a meter, or once it has been deleted, each value falls back to "-".
        m_values[i]->setKey(m_device ? m_device->getLatestRealData(key) : QStringLiteral("-"));
        // Set again on each update, so the tiles turn black again once the values are no longer
        // stale.
        m_values[i]->setTextColor(m_device && m_device->realStale.value() ? qlxreal::staleColor()
                                                                           : QColor(Qt::black));
    }
}

void QLXSlmRealDigitalView::openSetting()
{
    QPointer<QLXSlmRealDigitalView> self(this);
    qlxreal::openChartSetting(this, QLXMeterAppScope(m_device), m_cfg, [self] {
        qlxreal::saveRealCfg();
        if (self)
            self->rebuildTiles();
    });
}

QStringList QLXSlmRealDigitalView::tileKeys() const
{
    QStringList out;
    for (QWidget *t : m_tiles)
        out << static_cast<Tile *>(t)->key;
    return out;
}

QStringList QLXSlmRealDigitalView::tileValues() const
{
    QStringList out;
    for (QLXText *v : m_values)
        out << v->text();
    return out;
}
