#include "pages/qlx_blank_page.h"

#include "platform/registry.h"
#include "platform/ui/qlx_assets.h"
#include "utils/qlx_functions.h"
#include "utils/widgets/qlx_style.h"
#include "utils/widgets/qlx_text.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>

namespace {
constexpr int kDetailWidth = 480;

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

QLXBlankPage::QLXBlankPage(const QString &reasonKey, const QLXMessage &why, const QString &path,
                           QWidget *parent)
    : QLXBlankPage(parent)
{
    m_caption->setKey(reasonKey);
    const QFileInfo file(path);
    // Each line as high as its wrapped text needs: none is cut short.
    auto line = [this](const QString &text, const QColor &color, const QString &name) {
        auto *l = new QLabel(this);
        l->setObjectName(name);
        l->setTextFormat(Qt::PlainText); // from the disk, shown as it is
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        l->setFont(QLXText::textStyle14w400(Qt::black).font());
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, color);
        l->setPalette(pal);
        l->setText(text);
        l->setFixedWidth(kDetailWidth);
        l->setFixedHeight(l->heightForWidth(kDetailWidth));
        return l;
    };
    m_fileName =
        line(QLXFunctions::visibleText(file.fileName()), qlxstyle::black80, QStringLiteral("blankFileName"));
    if (!why.isEmpty()) {
        m_why = line(why.shown(), qlxstyle::black80, QStringLiteral("blankWhy"));
        // In the language of the moment, as tall as it then wraps.
        ever(Registry::locale(), m_why, [label = m_why, why] {
            label->setText(why.shown());
            label->setFixedHeight(label->heightForWidth(kDetailWidth));
        });
    }
    // A folder path has no blanks to wrap at: its middle gives way, its
    // start and end (the drive and the group) stay.
    const QString folder = QLXFunctions::visibleText(QDir::toNativeSeparators(file.path()));
    m_folder = line(QString(), QColor::fromRgba(0x99000000), QStringLiteral("blankFolder"));
    m_folder->setWordWrap(false);
    m_folder->setText(m_folder->fontMetrics().elidedText(folder, Qt::ElideMiddle, kDetailWidth));
    m_folder->setFixedHeight(m_folder->sizeHint().height());
    m_folder->setToolTip(folder);

    // The picture and the lines under it, together in the middle.
    auto *grid = static_cast<QGridLayout *>(layout());
    QWidget *picture = m_caption->parentWidget();
    grid->removeWidget(picture);
    grid->setRowStretch(0, 1);
    grid->addWidget(picture, 1, 0, Qt::AlignHCenter);
    int row = 2;
    for (QLabel *l : {m_fileName, m_why, m_folder})
        if (l)
            grid->addWidget(l, row++, 0, Qt::AlignHCenter | Qt::AlignTop);
    grid->setVerticalSpacing(6);
    grid->setRowStretch(row, 1);
}
