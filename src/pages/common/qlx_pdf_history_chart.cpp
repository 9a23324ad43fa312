#include "pages/common/qlx_pdf_history_chart.h"

#include "utils/widgets/qlx_qcustomplot.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QColor kBorderColor = QColor::fromRgba(0xFFE0E0E0);
constexpr int kRightSpace = 16;
} // namespace

QLXPdfHistoryChart::QLXPdfHistoryChart(int index, QString captureKey, CaptureAction onCapture,
                                       QWidget *parent)
    : QWidget(parent), index(index), captureKey(std::move(captureKey)), onCapture(std::move(onCapture))
{
    auto *layout = new QVBoxLayout(this);
    // 1 px border all round, 16 px of space on the right inside it.
    layout->setContentsMargins(1, 1, 1 + kRightSpace, 1);
    layout->setSpacing(0);
}

void QLXPdfHistoryChart::setPlot(QCustomPlot *plot)
{
    m_plot = plot;
    if (!plot)
        return;
    // The plot paints opaquely, so Qt draws nothing of the box beneath it: a
    // white plot background keeps the picture white whatever the capture
    // starts from.
    plot->setBackground(QBrush(Qt::white));
    layout()->addWidget(plot);
}

void QLXPdfHistoryChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // White under the plot and in the space beside it, whatever the palette.
    p.fillRect(rect(), Qt::white);
    p.setPen(QPen(kBorderColor, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (m_asked)
        return;
    m_asked = true;
    // Called once the frame being drawn is finished, so the capture sees the
    // complete chart.
    QPointer<QLXPdfHistoryChart> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->onCapture)
            self->onCapture(self->index, self->captureKey);
    });
}
