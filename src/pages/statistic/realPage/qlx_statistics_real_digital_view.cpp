/*
 * Shows one tile per configured key and keeps its number in step with the meter. The tiles are
 * built from the chart configuration and built again when the quantity chooser reports a change; a
 * live data tick touches only the value texts and their colour. Key, tile and value label belong
 * together by their index in three parallel lists, so these lists must be cleared and filled
 * together.
 */
#include "pages/statistic/realPage/qlx_statistics_real_digital_view.h"

#include "cfg/qlx_config.h"
#include "cfg/qlx_real_global_setup.h"
#include "data/cfg/qlx_statistics_chart_cfg.h"
#include "data/qlx_device.h"
#include "pages/SLM/realPage/qlx_real_level_chart.h"
#include "pages/device/qlx_flow_layout.h"
#include "pages/statistic/qlx_statistics_dialogs.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/widgets/qlx_style.h"
#include "utils/widgets/qlx_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int kTileW = 200;
constexpr int kTileH = 54;
constexpr int kTileGap = 16;
// The gear is drawn light (for the dark bars); on this white page it takes
// the icon colour of the chart toolbars.
const QColor kSettingTint = Qt::black;

// Paints its whole area in one colour. A radius of 0 gives the header bar and the separator line,
// 8 the rounded tiles.
class Filled : public QWidget
{
public:
    Filled(const QColor &color, qreal radius, QWidget *parent = nullptr)
        : QWidget(parent), m_color(color), m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawRoundedRect(rect(), m_radius, m_radius);
    }

private:
    QColor m_color;
    qreal m_radius;
};

// Plain text keeps keys and values from being read as markup. Bottom alignment gives the large and
// small texts of a tile a common lower edge.
QLXText *plainText(const QString &text, const QLXTextStyle &style)
{
    auto *t = new QLXText(text, style, Qt::AlignLeft | Qt::AlignBottom);
    t->setTextFormat(Qt::PlainText);
    return t;
}

void saveLiveConfigs()
{
    if (QLXConfig *cfg = QLXConfig::to(); cfg && cfg->qlxRealGlobalSetup)
        cfg->qlxRealGlobalSetup->syncToLocal(); // not awaited
}
} // namespace

// The returned widget has no parent yet: the caller must put it into a layout, whose widget then
// owns it. The button keeps onTap, so whatever that captures has to live as long as the header.
QWidget *QLXStatisticsRealDigitalView::sectionHeader(const QString &title, const QString &image,
                                                     const QString &hoverImage, std::function<void()> onTap,
                                                     QLXIconButton **button, const QColor &tint)
{
    auto *head = new QWidget;
    auto *row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *bar = new Filled(qlxstyle::black80, 0);
    bar->setFixedSize(2, 14);
    row->addWidget(bar, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    row->addWidget(new QLXText(title, QLXText::textStyle16w400(Qt::black)), 0, Qt::AlignVCenter);
    row->addStretch(1);
    QLXIconButton::Options o;
    o.onTap = std::move(onTap);
    o.image = image;
    o.hoverImage = hoverImage;
    o.color = tint;
    o.width = 24;
    o.height = 24;
    auto *b = new QLXIconButton(o);
    b->setFixedSize(24, 24);
    row->addWidget(b, 0, Qt::AlignVCenter);
    if (button)
        *button = b;
    return head;
}

QLXStatisticsRealDigitalView::QLXStatisticsRealDigitalView(QLXDevice *device,
                                                           std::shared_ptr<QLXStatisticsChartCfg> chartCfg,
                                                           QWidget *parent)
    : QWidget(parent), m_device(device), m_cfg(std::move(chartCfg))
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(sectionHeader(
        QStringLiteral("实时数据"), QStringLiteral("images/set_out.png"), QStringLiteral("images/set_in.png"),
        [this] { openSettings(); }, &m_setting, kSettingTint));
    col->addSpacing(12);
    auto *line = new Filled(qlxstyle::black10, 0);
    line->setFixedHeight(2);
    col->addWidget(line);
    col->addSpacing(16);
    m_tileArea = new QWidget;
    // The layout is not stored, as rebuildTiles() gets it back through the tile area's layout().
    new QLXFlowLayout(m_tileArea, kTileGap);
    col->addWidget(m_tileArea);

    if (m_device)
        ever(m_device->realDataTick, this, [this] { updateValues(); });
    rebuildTiles();
}

void QLXStatisticsRealDigitalView::rebuildTiles()
{
    // Old tiles leave the layout at once but stay alive until the event loop runs their deferred
    // deletion.
    QLayout *flow = m_tileArea->layout();
    for (QWidget *t : std::as_const(m_tiles)) {
        flow->removeWidget(t);
        t->deleteLater();
    }
    // Cleared before the early return below, so that without a configuration updateValues() finds
    // no labels of tiles about to be deleted.
    m_tiles.clear();
    m_values.clear();
    m_keys.clear();
    if (!m_cfg)
        return;
    // An emptied list shows "LAF" again, and the configuration keeps it.
    if (m_cfg->listContent.isEmpty())
        m_cfg->listContent.append(QStringLiteral("LAF"));
    // A copy, so the indexes in updateValues() keep matching the tiles when the configured list
    // changes before the next rebuild.
    m_keys = m_cfg->listContent;

    for (const QString &key : std::as_const(m_keys)) {
        auto *tile = new Filled(QColor::fromRgba(0x0F040C25), 8, m_tileArea);
        tile->setFixedSize(kTileW, kTileH);
        auto *row = new QHBoxLayout(tile);
        row->setContentsMargins(16, 11, 16, 11);
        row->setSpacing(0);
        // The key is split after its first character: "LAF 5" becomes a large "L" and a small "AF
        // 5".
        row->addWidget(plainText(key.left(1), QLXText::textStyle24w400(Qt::black)), 0, Qt::AlignBottom);
        row->addWidget(plainText(key.mid(1), QLXText::textStyle14w400(Qt::black)), 0, Qt::AlignBottom);
        row->addStretch(1);
        auto *value = plainText(QStringLiteral("-"), QLXText::textStyle24w400(Qt::black));
        row->addWidget(value, 0, Qt::AlignBottom);
        row->addWidget(plainText(QStringLiteral("dB"), QLXText::textStyle14w400(Qt::black)), 0,
                       Qt::AlignBottom);
        flow->addWidget(tile);
        m_tiles << tile;
        m_values << value;
    }
    // The new labels still say "-"; this fills them now instead of at the next tick.
    updateValues();
    // Another number of tiles may need another number of rows, so the surrounding layout has to
    // ask for the height again.
    m_tileArea->updateGeometry();
}

// Once the meter is gone, each tile falls back to "-" in black, since stale is then false.
void QLXStatisticsRealDigitalView::updateValues()
{
    const bool stale = m_device && m_device->realStale.value();
    for (int i = 0; i < m_values.size(); ++i) {
        m_values[i]->setKey(m_device ? m_device->getLatestRealData(m_keys[i]) : QStringLiteral("-"));
        m_values[i]->setTextColor(stale ? qlxreal::staleColor() : QColor(Qt::black));
    }
}

// Relies on the order in which the labels joined the tile: the two key parts come first, then
// value and unit. For "LAeq" this joins "L" and "Aeq". A label placed before them would change the
// result; an index out of range gives an empty string.
QString QLXStatisticsRealDigitalView::tileKey(int i) const
{
    if (i < 0 || i >= m_tiles.size())
        return {};
    const auto texts = m_tiles[i]->findChildren<QLXText *>();
    return texts.size() >= 2 ? texts[0]->shownText() + texts[1]->shownText() : QString();
}

QString QLXStatisticsRealDigitalView::tileValue(int i) const
{
    return i >= 0 && i < m_values.size() ? m_values[i]->shownText() : QString();
}

void QLXStatisticsRealDigitalView::openSettings()
{
    // The chooser may report a change after this view is gone. The tiles are then skipped, but the
    // configuration is still saved.
    QPointer<QLXStatisticsRealDigitalView> self(this);
    qlxstatdialogs::openQuantityChooser(
        m_cfg, 572,
        [self] {
            if (self)
                self->rebuildTiles();
            saveLiveConfigs();
        },
        this, QLXMeterAppScope(m_device));
}
