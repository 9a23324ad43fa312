#include "pages/qlx_blank_page.h"

#include "platform/ui/qlx_assets.h"
#include "utils/widgets/qlx_text.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>

namespace {
// The 320 x 320 picture with the caption box laid over it, 30 pixels above its bottom.
class BlankPicture : public QWidget
{
public:
    explicit BlankPicture(QWidget *parent) : QWidget(parent) { setFixedSize(320, 320); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QPixmap pm = QLXAssets::pixmap(QStringLiteral("images/blank_image.png"), size(), QColor(),
                                             devicePixelRatioF());
        if (!pm.isNull())
            p.drawPixmap(0, 0, pm);
    }
};
} // namespace

QLXBlankPage::QLXBlankPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("blankPage"));
    auto *picture = new BlankPicture(this);
    m_caption = new QLXText(QStringLiteral("暂无数据"), QLXText::textStyle14w400(Qt::black),
                            Qt::AlignHCenter | Qt::AlignBottom, picture);
    m_caption->setObjectName(QStringLiteral("blankCaption"));
    const int captionHeight = 40;
    m_caption->setGeometry(0, 320 - 30 - captionHeight, 320, captionHeight);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(picture, 0, 0, Qt::AlignCenter);
}

QLXBlankPage::QLXBlankPage(const QString &reasonKey, const QString &path, QWidget *parent)
    : QLXBlankPage(parent)
{
    m_caption->setKey(reasonKey);
    m_detail = new QLabel(this);
    m_detail->setObjectName(QStringLiteral("blankDetail"));
    m_detail->setTextFormat(Qt::PlainText); // a path from the disk, shown as it is
    m_detail->setWordWrap(true);
    m_detail->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_detail->setMaximumWidth(480);
    m_detail->setFont(QLXText::textStyle14w400(Qt::black).font());
    QPalette pal = m_detail->palette();
    pal.setColor(QPalette::WindowText, QColor::fromRgba(0x99000000));
    m_detail->setPalette(pal);
    m_detail->setText(path);
    // The picture and the path under it, together in the middle.
    auto *grid = static_cast<QGridLayout *>(layout());
    QWidget *picture = m_caption->parentWidget();
    grid->removeWidget(picture);
    grid->setRowStretch(0, 1);
    grid->addWidget(picture, 1, 0, Qt::AlignHCenter);
    grid->addWidget(m_detail, 2, 0, Qt::AlignHCenter | Qt::AlignTop);
    grid->setRowStretch(3, 1);
}
