#include "pages/qlx_cut_image_page.h"

#include "platform/background_writer.h"
#include "platform/file_io.h"
#include "utils/qlx_functions.h"
#include "utils/qlx_logger.h"
#include "utils/widgets/qlx_qcustomplot.h"
#include "utils/widgets/qlx_text.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kCaptionHeight = 50;
constexpr int kChartTop = 30;

// A plain white sheet; the caption box and the picture area are both this.
class WhiteBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), Qt::white); }
};

// The cover over the picture area; its first drawing starts the save, as it
// is what the user sees of the saver.
class Cover : public WhiteBox
{
public:
    Cover(std::function<void()> onFirstPaint, QWidget *parent)
        : WhiteBox(parent), m_onFirstPaint(std::move(onFirstPaint))
    {
    }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        WhiteBox::paintEvent(e);
        if (auto first = std::exchange(m_onFirstPaint, nullptr))
            first();
    }

private:
    std::function<void()> m_onFirstPaint;
};
} // namespace

int &QLXCutImagePage::captureDelayMs()
{
    static int ms = 500;
    return ms;
}

QLXCutImagePage::QLXCutImagePage(std::function<void()> onDone, int height, int width, QString path,
                                 QWidget *chart, QString title, QString sn, QString shortName,
                                 QWidget *parent)
    : QWidget(parent), m_onDone(std::move(onDone)), m_height(height), m_width(width), m_path(std::move(path))
{
    setObjectName(QStringLiteral("cutImagePage"));
    m_box = new QWidget(this);
    m_box->setFixedSize(m_width, m_height);

    auto *area = new WhiteBox(m_box);
    area->setObjectName(QStringLiteral("cutImageArea"));
    area->setGeometry(0, 0, m_width, m_height);
    m_state.boundaryKey = area;

    if (chart) {
        chart->setParent(area);
        chart->setAttribute(Qt::WA_TransparentForMouseEvents);
        chart->setGeometry(0, kChartTop, m_width, std::max(0, m_height - kChartTop));
        // The caption covers the chart's top: the plot starts its legend below it.
        auto *plot = qobject_cast<QCustomPlot *>(chart);
        if (!plot)
            plot = chart->findChild<QCustomPlot *>();
        if (plot) {
            QMargins m = plot->plotLayout()->margins();
            m.setTop(m.top() + kCaptionHeight - kChartTop);
            plot->plotLayout()->setMargins(m);
        }
        chart->show();
    }

    // Laid over the chart's top, which it covers by 20 px.
    auto *caption = new WhiteBox(area);
    caption->setObjectName(QStringLiteral("cutImageCaption"));
    caption->setGeometry(0, 0, m_width, kCaptionHeight);
    auto *lines = new QVBoxLayout(caption);
    lines->setContentsMargins(0, 5, 0, 0);
    lines->setSpacing(2);
    const Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignTop;
    m_titleLine = new QLXText(title, QLXText::textStyle14w400(Qt::black), centred, caption);
    m_snLine = new QLXText(sn + QStringLiteral(" : ") + shortName, QLXText::textStyle14w400(Qt::black),
                           centred, caption);
    lines->addWidget(m_titleLine);
    lines->addWidget(m_snLine);
    lines->addStretch(1);
    caption->raise();

    auto *cover = new Cover([this] { start(); }, m_box);
    cover->setObjectName(QStringLiteral("cutImageCover"));
    cover->setGeometry(0, 0, m_width, m_height);
    auto *coverCol = new QVBoxLayout(cover);
    coverCol->setContentsMargins(0, 0, 0, 0);
    coverCol->addWidget(new QLXText(QStringLiteral("正在保存到文件"),
                                    QLXText::textStyle16w400(QColor::fromRgba(0xCC000000)), Qt::AlignCenter,
                                    cover));
    cover->raise();
    m_cover = cover;
}

void QLXCutImagePage::resizeEvent(QResizeEvent *)
{
    m_box->move((width() - m_width) / 2, (height() - m_height) / 2);
}

void QLXCutImagePage::paintEvent(QPaintEvent *)
{
    // Only the box is drawn; the space around it stays the body's.
}

void QLXCutImagePage::start()
{
    if (m_state.started)
        return;
    m_state.started = true;
    QTimer::singleShot(captureDelayMs(), this, [this] {
        QWidget *area = m_state.boundaryKey;
        if (m_state.cancelled || !area || !area->isVisible()) {
            if (m_onDone)
                m_onDone();
            return;
        }
        QTimer::singleShot(0, this, [this] { onSaveToImage(); });
    });
}

QImage QLXCutImagePage::capture() const
{
    QWidget *area = m_state.boundaryKey;
    if (!area || area->width() <= 0 || area->height() <= 0)
        return QImage();
    // One image pixel per logical pixel, whatever the screen's ratio.
    QImage image(area->size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1.0);
    image.fill(Qt::white);
    area->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void QLXCutImagePage::onSaveToImage()
{
    if (m_state.cancelled) {
        if (m_onDone)
            m_onDone();
        return;
    }
    const QImage image = capture();
    if (image.isNull()) {
        FileIo::SaveError error;
        error.text = QStringLiteral("capture failed");
        QLXFunctions::showSaveError(m_path, error);
    } else {
        // Encoded, written and synced on the writer: the dialog goes now and
        // the window stays free; a failure is told once the writer is done.
        struct Saved
        {
            bool ok = false;
            FileIo::SaveError error;
        };
        auto saved = std::make_shared<Saved>();
        const QString path = m_path;
        BackgroundWriter::instance().run(
            [image, path, saved] {
                QByteArray bytes;
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                if (!image.save(&buffer, "PNG"))
                    saved->error.text = QStringLiteral("PNG encoding failed");
                else
                    saved->ok = FileIo::saveToFile(path, bytes, &saved->error, FileIo::SaveMode::plain,
                                                   FileIo::MissingFolder::refuse);
            },
            [saved, path] {
                if (!saved->ok)
                    QLXFunctions::showSaveError(path, saved->error);
            });
    }
    // Closed either way: a failure is told by its toast, never by a dialog
    // that stays on "saving". onDone may close the dialog that owns this page.
    if (auto done = m_onDone)
        done();
}
