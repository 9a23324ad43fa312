#include "pages/common/qlx_pdf_prepare_images.h"

#include "data/cfg/qlx_history_cfg.h"
#include "data/qlx_history_data.h"
#include "pages/common/pdf/qlx_pdf_chart_page.h"
#include "pages/common/qlx_pdf_history_chart.h"
#include "pages/common/qlx_pdf_history_charts.h"
#include "utils/widgets/qlx_text.h"

#include <QBuffer>
#include <QCoro/QCoroTimer>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <chrono>

namespace {
int g_captureSerial = 0;

// The white cover over the charts. It paints itself instead of filling its
// background, so Qt still draws the charts beneath it (an opaque sibling
// would stop their paint events, and with them their capture requests).
class QLXPdfPrepareCover : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::white); }
};
// The next step is a timer's: the window's own events and timers come in
// first, which a posted call, run in the same pass, would keep waiting.
constexpr int kStepMs = 1;
} // namespace

QLXPdfPrepareImages::QLXPdfPrepareImages(QLXAppType appType, std::shared_ptr<QLXHistoryCfg> historyCfg,
                                         std::shared_ptr<QLXHistoryData> data, std::function<void()> onFinish,
                                         int width, int height, QWidget *parent)
    : QWidget(parent), historyCfg(std::move(historyCfg)), data(std::move(data)), appType(appType),
      onFinish(std::move(onFinish)), boxWidth(width), boxHeight(height)
{
    m_box = new QWidget(this);
    setMinimumSize(boxWidth, boxHeight);
    m_box->setFixedSize(boxWidth, boxHeight);
    _createForm();

    // The charts are drawn but hidden under the cover.
    m_cover = new QLXPdfPrepareCover(m_box);
    m_cover->setGeometry(0, 0, boxWidth, boxHeight);
    auto *coverLayout = new QVBoxLayout(m_cover);
    m_coverText = new QLXText(QStringLiteral("正在导出,请稍后..."),
                              QLXText::textStyle16w400(QColor::fromRgba(0xCC000000)),
                              Qt::AlignLeft | Qt::AlignVCenter, m_cover);
    coverLayout->addWidget(m_coverText, 0, Qt::AlignCenter);
    m_cover->raise();

    ever(saving, this, [this] {
        m_coverText->setKey(saving.value() ? QStringLiteral("正在保存到文件")
                                           : QStringLiteral("正在导出,请稍后..."));
    });
    if (m_keys.isEmpty())
        saving.set(true);

    // Drawing a long record's charts holds the window for seconds: the panel
    // is put on screen first, so the user sees the export instead of what
    // was there before (the closed save dialog). A panel that nothing
    // paints (not shown, or its window not on screen) does not wait.
    m_cover->installEventFilter(this);
    QTimer::singleShot(0, this, [this] {
        const QWindow *handle = window()->windowHandle();
        if (!isVisible() || !handle || !handle->isExposed())
            _startCharts();
    });
}

bool QLXPdfPrepareImages::eventFilter(QObject *watched, QEvent *event)
{
    // The frame is on screen once the event loop runs again after its paint.
    if (watched == m_cover && event->type() == QEvent::Paint && !m_chartsQueued) {
        m_chartsQueued = true;
        QTimer::singleShot(kStepMs, this, &QLXPdfPrepareImages::_startCharts);
    }
    return QWidget::eventFilter(watched, event);
}

void QLXPdfPrepareImages::_startCharts()
{
    if (m_chartsStarted)
        return;
    m_chartsStarted = true;
    m_cover->removeEventFilter(this);
    _startChart(0);
}

void QLXPdfPrepareImages::_startChart(int i)
{
    if (i >= m_keys.size())
        return;
    const QString key = m_keys[i];
    if (QWidget *layer = m_layers.value(key)) {
        if (QWidget *chart = _childPdfHistoryChart(i, key)) {
            layer->layout()->addWidget(chart);
            chart->show();
        } else {
            // No print chart for this kind: the chart goes without a picture,
            // and the export still completes.
            QTimer::singleShot(0, this, [this, key] {
                if (captured.value(key))
                    return;
                captured[key] = true;
                updateProgress();
            });
        }
    }
    // One chart a step: the charts of a long record, drawn all in one step,
    // would hold the window for their sum.
    QTimer::singleShot(kStepMs, this, [this, i] { _startChart(i + 1); });
}

void QLXPdfPrepareImages::_createForm()
{
    if (!historyCfg)
        return;
    for (int i = 0; i < historyCfg->list.size(); ++i) {
        // No picture of an earlier export may be used.
        historyCfg->list.at(i)->imageBytes.clear();
        const QString key = QStringLiteral("pdf_chart_%1").arg(++g_captureSerial);
        if (!captured.contains(key))
            captured.insert(key, false);
        m_keys.append(key);

        // Each chart is laid out at the size it prints, one pixel a point.
        auto *layer = new QWidget(m_box);
        layer->setGeometry(QRect(QPoint(0, 0), QLXPdfChartPage::printChartSize()));
        auto *layout = new QVBoxLayout(layer);
        layout->setContentsMargins(0, 0, 0, 0);
        m_layers.insert(key, layer);
    }
}

QWidget *QLXPdfPrepareImages::_childPdfHistoryChart(int index, const QString &captureKey)
{
    QPointer<QLXPdfPrepareImages> self(this);
    QLXPdfHistoryChartArgs args;
    args.appType = appType;
    args.data = data;
    args.historyCfg = historyCfg;
    args.index = index;
    args.captureKey = captureKey;
    args.onCapture = [self](int i, const QString &key) {
        if (self)
            self->onSaveToImage(i, key);
    };
    return qlxCreatePdfHistoryChart(args);
}

QCoro::Task<void> QLXPdfPrepareImages::onSaveToImage(int index, QString captureKey)
{
    co_await saveToBuffer(historyCfg, index, captureKey);
}

QCoro::Task<void> QLXPdfPrepareImages::saveToBuffer(std::shared_ptr<QLXHistoryCfg> cfg, int index,
                                                    QString captureKey)
{
    if (captured.value(captureKey))
        co_return;
    if (!m_layers.value(captureKey))
        co_return;
    QPointer<QLXPdfPrepareImages> self(this);
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self)
        co_return;
    QPointer<QWidget> layer = m_layers.value(captureKey);
    if (!layer || captured.value(captureKey))
        co_return;

    QByteArray picture;
    if (auto *chart = layer->findChild<QLXPdfHistoryChart *>())
        picture = chart->vectorPicture();
    else
        picture = rasterPicture(layer);
    if (picture.isEmpty())
        co_return; // stays uncaptured; the panel's close button writes the report without it

    if (cfg && index >= 0 && index < cfg->list.size())
        cfg->list.at(index)->imageBytes = picture;
    captured[captureKey] = true;
    updateProgress();
}

QByteArray QLXPdfPrepareImages::rasterPicture(QWidget *layer)
{
    // A chart that is no print chart can only be a picture: a lossless one
    // of at least 300 pixels an inch at the size it prints.
    if (!layer || layer->width() <= 0 || layer->height() <= 0)
        return {};
    const double ratio = kRasterPpi / 72.0;
    QImage image((QSizeF(layer->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    layer->render(&image);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return png;
}

void QLXPdfPrepareImages::updateProgress()
{
    int done = 0;
    for (bool v : std::as_const(captured))
        done += v ? 1 : 0;
    if (done != captured.size() || m_finished)
        return;
    saving.set(true);
    m_finished = true;
    if (onFinish) {
        auto finish = onFinish; // the call may close the panel that holds us
        finish();
    }
}

void QLXPdfPrepareImages::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    m_box->move((width() - boxWidth) / 2, (height() - boxHeight) / 2);
}
