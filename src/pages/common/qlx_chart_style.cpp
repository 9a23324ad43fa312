/*
 * Lays a chart out under a small floating toolbar and runs what its buttons start. Settings and
 * delete go straight to callbacks, while download opens a popup menu whose entries start one of
 * two coroutines. Both coroutines ask for a path first and then check that the frame still exists,
 * since it can be destroyed while the picker is open. A picture is made from a fresh chart copy
 * handed to a page in an overlay panel; CSV data is left to a callback that gets the path.
 * m_closeMenu links popup and entries: it is set on opening and emptied before an entry acts.
 */
#include "pages/common/qlx_chart_style.h"

#include "pages/qlx_cut_image_page.h"
#include "platform/ui/qlx_overlay.h"
#include "report/qlx_report_data.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/qlx_functions.h"
#include "utils/qlx_logger.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_text.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>
#include <stdexcept>

namespace {
constexpr int kTopSpace = 24;
constexpr int kToolbarTop = 6;
constexpr int kToolbarRight = 8;
constexpr int kPictureWidth = 650;
constexpr int kPictureHeight = 300;
constexpr int kSavingDialogHeight = 348;
constexpr int kErrorToastMs = 5000;
const QColor kMenuColor = QColor::fromRgba(0xFF343E48);
const QColor kMenuHoverColor = QColor::fromRgba(0x33FFFFFF);

class SaveMenu : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), kMenuColor); }
};

// One entry of the save menu: 48 high, a 40 high row across it that lights
// up under the pointer.
class SaveMenuItem : public QWidget
{
public:
    // The side margins of 30 and 5 px set here are added again in openSaveMenu when it computes
    // the menu width, so the two places must change together.
    SaveMenuItem(const QString &key, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("saveMenuItem"));
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(48);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(30, 4, 5, 4);
        row->setSpacing(0);
        m_text =
            new QLXText(key, QLXText::textStyle14w400(Qt::white), Qt::AlignLeft | Qt::AlignVCenter, this);
        // Lets the pointer through to the entry, which does the press and release handling itself.
        m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(m_text, 1);
    }
    bool isHovered() const { return m_hover; }
    QLXText *text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The hover colour is translucent (alpha 0x33 of 0xFF, 20 %), so it needs the opaque menu
        // colour under it.
        p.fillRect(rect(), kMenuColor);
        p.fillRect(QRect(0, 4, width(), 40), m_hover ? kMenuHoverColor : kMenuColor);
    }
    void enterEvent(QEnterEvent *) override
    {
        m_hover = true;
        update();
    }
    void leaveEvent(QEvent *) override
    {
        m_hover = false;
        update();
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        m_pressed = e->button() == Qt::LeftButton;
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // A tap counts only if the left press began on this entry and the release is still inside
        // it. Dragging out before letting go cancels it, and the flag is cleared either way.
        const bool was = std::exchange(m_pressed, false);
        if (!was || !rect().contains(e->position().toPoint()))
            return;
        // The tap closes the menu, which deletes this entry.
        if (auto tap = m_onTap)
            tap();
    }

private:
    std::function<void()> m_onTap;
    QLXText *m_text = nullptr;
    bool m_hover = false;
    bool m_pressed = false;
};

// The stem picks both pictures: "set" gives images/set_out.png for the normal state and
// images/set_in.png for hovering.
QLXIconButton *toolButton(const QString &stem, std::function<void()> onTap, QWidget *parent)
{
    QLXIconButton::Options o;
    o.onTap = std::move(onTap);
    o.image = QStringLiteral("images/%1_out.png").arg(stem);
    o.hoverImage = QStringLiteral("images/%1_in.png").arg(stem);
    o.height = 24;
    o.width = 24;
    o.color = Qt::black;
    return new QLXIconButton(std::move(o), parent);
}
} // namespace

QLXChartStyle::QLXChartStyle(QWidget *chart, ChartFactory chartCopy, std::function<void()> onSetting,
                             std::function<void()> onDelete, std::function<void(const QString &)> onSaveCsv,
                             QString title, QString sn, QString shortName, bool download, QWidget *parent)
    : QWidget(parent), m_chart(chart), m_chartCopy(std::move(chartCopy)), m_onSetting(std::move(onSetting)),
      m_onDelete(std::move(onDelete)), m_onSaveCsv(std::move(onSaveCsv)), m_title(std::move(title)),
      m_sn(QLXFunctions::visibleText(sn)), m_shortName(QLXFunctions::visibleText(shortName)),
      m_download(download)
{
    setObjectName(QStringLiteral("chartStyle"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, kTopSpace, 0, 0);
    col->setSpacing(0);
    // Without a chart a stretch takes its place and the toolbar still works.
    if (m_chart)
        col->addWidget(m_chart, 1);
    else
        col->addStretch(1);

    // A child of the frame but not part of the column layout, so that it can overlap the chart.
    // layoutChildren therefore has to place it after each resize.
    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("chartToolbar"));
    auto *row = new QHBoxLayout(m_toolbar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_setting = toolButton(
        QStringLiteral("set"),
        [this] {
            if (m_onSetting)
                m_onSetting();
        },
        m_toolbar);
    m_setting->setObjectName(QStringLiteral("chartSettingButton"));
    row->addWidget(m_setting);
    // Without `download` the button pointer stays null, which openSaveMenu tests.
    if (m_download) {
        _downloadButton = toolButton(
            QStringLiteral("download"), [this] { openSaveMenu(); }, m_toolbar);
        _downloadButton->setObjectName(QStringLiteral("chartDownloadButton"));
        row->addWidget(_downloadButton);
    }
    // The timer has the frame as its context object, so the delayed call is dropped if the frame
    // is destroyed before the event loop reaches it.
    m_delete = toolButton(
        QStringLiteral("delete"),
        [this] {
            // Deleting the chart usually deletes this frame too:
            // not from inside the button's own click.
            QTimer::singleShot(0, this, [this] {
                if (m_onDelete)
                    m_onDelete();
            });
        },
        m_toolbar);
    m_delete->setObjectName(QStringLiteral("chartDeleteButton"));
    row->addWidget(m_delete);
    m_toolbar->adjustSize();
    m_toolbar->raise();
    layoutChildren();
}

void QLXChartStyle::resizeEvent(QResizeEvent *)
{
    layoutChildren();
}

void QLXChartStyle::layoutChildren()
{
    const QSize s = m_toolbar->sizeHint();
    // Right aligned by the size hint: three 24 px buttons make 72 px, so in a frame 800 wide the
    // toolbar starts at 800 - 8 - 72 = 720.
    m_toolbar->setGeometry(width() - kToolbarRight - s.width(), kToolbarTop, s.width(), s.height());
    m_toolbar->raise();
}

QString QLXChartStyle::defaultFileName(const QString &extension) const
{
    // Short name "A1", a title translated as "Level" and extension "png" give "A1-Level.png". The
    // hyphen stays even when the short name is empty.
    return m_shortName + QStringLiteral("-") + QLXReportData::getTranslateStr(m_title) + QStringLiteral(".") +
           extension;
}

// Wraps an action so that the menu is closed before it starts. The frame is held weakly, as the
// entry sits in the popup and not in the frame.
QWidget *QLXChartStyle::buildMenuItem(const QString &key, std::function<void()> action, QWidget *parent)
{
    QPointer<QLXChartStyle> self(this);
    return new SaveMenuItem(
        key,
        [self, action] {
            if (!self)
                return;
            // Emptied before the call, so the closer cannot run twice, even if closing leads back
            // here.
            if (auto close = std::exchange(self->m_closeMenu, nullptr))
                close();
            // `action` is still valid although closing deletes the entry: the entry runs a copy of
            // this closure, which owns its own `action`.
            if (action)
                action();
        },
        parent);
}

void QLXChartStyle::openSaveMenu()
{
    QLXOverlay *overlay = QLXOverlay::of(this);
    if (!overlay || !_downloadButton)
        return;
    auto *menu = new SaveMenu();
    menu->setObjectName(QStringLiteral("chartSaveMenu"));
    auto *col = new QVBoxLayout(menu);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    QPointer<QLXChartStyle> self(this);
    // The cast holds because buildMenuItem creates nothing but SaveMenuItem; it is needed to reach
    // the text for measuring.
    auto *image = static_cast<SaveMenuItem *>(buildMenuItem(
        QStringLiteral("保存图片"),
        [self] {
            if (self)
                self->_saveToImage();
        },
        menu));
    auto *csv = static_cast<SaveMenuItem *>(buildMenuItem(
        QStringLiteral("保存数据"),
        [self] {
            if (self)
                self->_saveToCSV();
        },
        menu));
    col->addWidget(image);
    col->addWidget(csv);
    // As wide as the longer entry: 30 px before the text, 5 px after it.
    const int textWidth = std::max(image->text()->sizeHint().width(), csv->text()->sizeHint().width());
    // With texts 56 and 70 px wide the menu becomes 30 + 70 + 5 = 105 px.
    menu->setFixedWidth(30 + textWidth + 5);
    // Its top 24 px below the top of the 24 px button, i.e. right under it.
    m_closeMenu = overlay->showPopup(
        _downloadButton, menu,
        [self] {
            if (self)
                self->m_closeMenu = nullptr;
        },
        0);
}

QCoro::Task<void> QLXChartStyle::_saveToImage()
{
    QPointer<QLXChartStyle> self(this);
    const QString name = defaultFileName(QStringLiteral("png"));
    const QString ext = QStringLiteral("png");
    const QString path = co_await QLXFunctions::saveFilePicker(name, ext);
    // `this` may dangle after the await, so `self` is tested before any member is touched. An
    // empty path ends the save without a message.
    if (!self || path.isEmpty())
        co_return;
    try {
        QLXOverlay *overlay = QLXOverlay::of(this);
        // Thrown to reach the handler below, which shows the text as a toast.
        if (!overlay)
            throw std::runtime_error("no overlay to show the saving dialog");
        QWidget *copy = chartCopy();
        if (!copy)
            qlxlog::warning(QStringLiteral("chart picture without a chart copy: %1").arg(m_title));
        // The saver must not capture once its dialog is closing.
        auto saver = std::make_shared<QPointer<QLXCutImagePage>>();
        QLXOverlay::PanelOptions opt;
        opt.animationMs = 200;
        // The page is created later, inside the panel builder, so both closures share this cell.
        // The weak pointer in it is null before the page exists and again once it is deleted.
        opt.onClosed = [saver] {
            if (*saver)
                (*saver)->cancel();
        };
        // Local copies keep the builder below from capturing `this`, so it does not depend on the
        // frame's lifetime.
        const QString title = m_title, sn = m_sn, shortName = m_shortName;
        overlay->openPanel(
            savingDialogKey(),
            [=](QLXOverlay::Closer close) -> QWidget * {
                // Height comes before width in both calls: 300 and 650 for the page, 348 and 650
                // for the window.
                auto *page = new QLXCutImagePage(close, kPictureHeight, kPictureWidth, path, copy, title, sn,
                                                 shortName);
                *saver = page;
                return new QLXModalWinWidget(kSavingDialogHeight, kPictureWidth, close,
                                             QStringLiteral("正在保存"), page);
            },
            opt);
    } catch (const std::exception &e) {
        QLXFunctions::showToast(QString::fromUtf8(e.what()), kErrorToastMs);
    }
}

QCoro::Task<void> QLXChartStyle::_saveToCSV()
{
    if (!m_download || !m_onSaveCsv)
        co_return;
    QPointer<QLXChartStyle> self(this);
    const QString name = defaultFileName(QStringLiteral("csv"));
    const QString ext = QStringLiteral("csv");
    const QString path = co_await QLXFunctions::saveFilePicker(name, ext);
    if (!self || path.isEmpty())
        co_return;
    // A copy, so the callback survives even if the frame is deleted while it runs.
    const auto onSaveCsv = m_onSaveCsv;
    try {
        onSaveCsv(path);
    } catch (const std::exception &e) {
        QLXFunctions::showToast(QString::fromUtf8(e.what()), kErrorToastMs);
    }
}
