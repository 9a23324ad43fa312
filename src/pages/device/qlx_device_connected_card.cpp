/*
 * Paints a rounded card and keeps its number in step with an observable counter owned by the
 * caller. One function writes the number, called once during construction and again by the
 * watcher.
 */
#include "pages/device/qlx_device_connected_card.h"

#include "platform/ui/qlx_assets.h"
#include "utils/widgets/qlx_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// The picture scaled to cover its box.
class CoverPicture : public QWidget
{
public:
    CoverPicture(QString image, QWidget *parent) : QWidget(parent), m_image(std::move(image))
    {
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The device pixel ratio goes along with the logical size, so the picture can be made for
        // the screen's real resolution.
        p.drawPixmap(0, 0, QLXAssets::pixmap(m_image, size(), QColor(), devicePixelRatioF()));
    }

private:
    QString m_image;
};
} // namespace

QLXDeviceConnectedCard::QLXDeviceConnectedCard(const QString &image, Observable<int> *count,
                                               const QString &label, double cardHeight, double cardWidth,
                                               QWidget *parent)
    : QWidget(parent), m_image(image)
{
    setFixedSize(int(cardWidth), int(cardHeight));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(22, 20, 22, 20);
    row->setSpacing(16);
    row->addWidget(new CoverPicture(image, this));
    auto *col = new QVBoxLayout();
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_count = new QLabel(this);
    m_count->setTextFormat(Qt::PlainText);
    m_count->setFont(QLXText::textStyle16w400(Qt::black).font());
    col->addWidget(m_count, 0, Qt::AlignLeft);
    m_caption =
        new QLXText(label, QLXText::textStyle14w400(Qt::black), Qt::AlignLeft | Qt::AlignVCenter, this);
    col->addWidget(m_caption, 0, Qt::AlignLeft);
    row->addLayout(col, 1);
    // A null counter is allowed: the card then shows "0" and no watcher is registered.
    auto show = [this, count] {
        m_count->setText(count ? QString::number(count->value()) : QStringLiteral("0"));
    };
    show();
    if (count)
        ever(*count, this, show);
}

QString QLXDeviceConnectedCard::countText() const
{
    return m_count->text();
}

void QLXDeviceConnectedCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1));
    // The first byte is the alpha: 0x0F is 15 of 255, so the page behind shows through.
    p.setBrush(QColor::fromRgba(0x0F040C25));
    // A 1-pixel pen is centred on its path. Moving the path in by half a pixel, from 0.5 to 239.5
    // on a 240 wide card, keeps the border inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}
