/*
 * Moves a plot's legend out of the chart into a row above it and gives each series an item drawn
 * here, which shows or hides the series when clicked. The function can be called again on the same
 * plot, for instance after series were added or the plot was resized. The move and the click
 * handler are set up once, while the wrapping and any missing items are brought up to date on each
 * call.
 */
#include "utils/widgets/qlx_legend.h"

#include "platform/ui/qlx_assets.h"
#include "utils/widgets/qlx_text.h"

#include "utils/widgets/qlx_qcustomplot.h"

namespace {
constexpr int kRowHeight = 20;
constexpr int kPicW = 16;
constexpr int kPicH = 24;
constexpr int kGap = 8;

class QLXLegendItem : public QCPPlottableLegendItem
{
public:
    QLXLegendItem(QCPLegend *legend, QCPAbstractPlottable *plottable)
        : QCPPlottableLegendItem(legend, plottable)
    {
    }

protected:
    void draw(QCPPainter *painter) override
    {
        const QRect r = mRect;
        if (!mPlottable || r.width() <= 0 || r.height() <= 0)
            return;
        const QLXTextStyle style = QLXText::getChartAxisLabelStyle();
        // The series' colour read at every draw, so a recoloured series shows at once.
        const QColor tint = mPlottable->pen().color();
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap pic =
            QLXAssets::pixmap(QStringLiteral("images/line.png"), QSize(kPicW, kPicH), tint, dpr);
        // The picture is taller than a row: in 20 px its top lies at (20 - 24) / 2 = -2, so it
        // reaches 2 px beyond the row above and below.
        const int y = r.top() + (r.height() - kPicH) / 2;
        if (!pic.isNull())
            painter->drawPixmap(QPoint(r.left(), y), pic);
        QColor textColor = style.color;
        // A hidden series keeps its item, with the text at 0.4 of its alpha, so it can be clicked
        // back into view.
        if (!mPlottable->visible())
            textColor.setAlphaF(textColor.alphaF() * 0.4);
        painter->setFont(style.font());
        painter->setPen(textColor);
        painter->drawText(QRect(r.left() + kPicW + kGap, r.top(), r.width() - kPicW - kGap, r.height()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, mPlottable->name());
    }
    QSize minimumOuterSizeHint() const override
    {
        const QFontMetrics fm(QLXText::getChartAxisLabelStyle().font());
        // A name 60 px wide asks for 16 + 8 + 60 = 84 px, before margins.
        const int w = kPicW + kGap + fm.horizontalAdvance(mPlottable ? mPlottable->name() : QString());
        return QSize(w, kRowHeight) +
               QSize(mMargins.left() + mMargins.right(), mMargins.top() + mMargins.bottom());
    }
};
} // namespace

void QLXLegend::qlxLegend(QCustomPlot *plot)
{
    if (!plot)
        return;
    QCPLegend *legend = plot->legend;
    legend->setVisible(true);
    legend->setBrush(Qt::NoBrush);
    legend->setBorderPen(Qt::NoPen);
    legend->setIconSize(12, 12);
    legend->setRowSpacing(0);
    legend->setColumnSpacing(15);
    legend->setMargins(QMargins(10, 10, 10, 10));
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    // The mark on the plot guards the connection above all: a second handler would toggle the
    // series twice per click and leave it as it was.
    if (!plot->property("qlxLegendSetUp").toBool()) {
        plot->setProperty("qlxLegendSetUp", true);
        // Above the plot, centred.
        if (QCPLayoutInset *inset = plot->axisRect() ? plot->axisRect()->insetLayout() : nullptr)
            inset->take(legend);
        plot->plotLayout()->simplify();
        // Pushes the chart down a row, which frees cell (0, 0) for the legend.
        plot->plotLayout()->insertRow(0);
        plot->plotLayout()->addElement(0, 0, legend);
        // The factor has to be above zero; a tiny one leaves nearly all the height to the chart.
        plot->plotLayout()->setRowStretchFactor(0, 0.001);
        legend->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        QObject::connect(plot, &QCustomPlot::legendClick, plot,
                         [plot](QCPLegend *, QCPAbstractLegendItem *item, QMouseEvent *) {
                             // A click on the legend beside its items brings a null item, which
                             // the cast turns into no action.
                             if (auto *pi = qobject_cast<QCPPlottableLegendItem *>(item)) {
                                 pi->plottable()->setVisible(!pi->plottable()->visible());
                                 plot->replot();
                             }
                         });
    }
    // Legends of many series wrap into rows instead of running off the chart;
    // items placed under an older width are put in rows again below.
    legend->setWrap(std::max(1, plot->width() / 120));
    // Our own item for every series.
    for (int i = 0; i < plot->plottableCount(); ++i) {
        QCPAbstractPlottable *pl = plot->plottable(i);
        if (QCPPlottableLegendItem *old = legend->itemWithPlottable(pl)) {
            // Items of our own stay, so repeated calls add no duplicates. The class has no
            // Q_OBJECT, so qobject_cast could not tell it from its base.
            if (dynamic_cast<QLXLegendItem *>(old))
                continue;
            legend->removeItem(old);
        }
        legend->addItem(new QLXLegendItem(legend, pl));
    }
    // The true argument lays out the existing items again under the new wrap. A plot 600 px wide
    // gets 600 / 120 = 5 items a row, so 12 series fill rows of 5, 5 and 2.
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
}
