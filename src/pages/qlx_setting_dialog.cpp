/*
 * Builds the settings body, a language select box in a scroll area above a close and a save
 * button, and opens it as a modal panel. The picked row is held in m_chosen while the dialog is
 * open; only save() writes it to the user config, so closing drops the pick. Both buttons end in
 * the closer that open() receives from the overlay. Without a user config the page starts at row 0
 * and saving only closes.
 */
#include "pages/qlx_setting_dialog.h"

#include "cfg/qlx_config.h"
#include "platform/ui/qlx_overlay.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/widgets/qlx_modal_win_widget.h"
#include "utils/widgets/qlx_select_box.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
QLXUsrConfig *usrConfig()
{
    auto *config = QLXConfig::to();
    return config ? config->usrConfig.get() : nullptr;
}

// Names are listed in index order, so a row of the box can be stored as the language setting
// unchanged.
QStringList languageNames()
{
    QStringList names;
    for (int i = 0; i < kLanguageCount; ++i)
        names << qlxLanguageDisplayName(qlxLanguageFromIndex(i));
    return names;
}

// Shows its scroll bar only while the list is being scrolled.
class QuietScrollArea : public QScrollArea
{
public:
    explicit QuietScrollArea(QWidget *parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_hide.setSingleShot(true);
        m_hide.setInterval(800);
        QObject::connect(&m_hide, &QTimer::timeout, this,
                         [this] { setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff); });
        QObject::connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
            setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            // Each scroll step restarts the single-shot timer, so the bar goes 800 ms after the
            // last movement, not the first.
            m_hide.start();
        });
    }

private:
    QTimer m_hide;
};
} // namespace

QLXSettingPage::QLXSettingPage(double width, double height, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), m_onClose(std::move(onClose))
{
    Q_UNUSED(width); // the body is always 904 wide
    setObjectName(QStringLiteral("settingPage"));
    setFixedSize(904, int(height));
    // The clamp keeps a stored value outside the list on a real row: -1 becomes 0.
    if (auto *usr = usrConfig())
        m_chosen = std::clamp(usr->language.value(), 0, kLanguageCount - 1);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    m_scroll = new QuietScrollArea(this);
    // Leaves 56 px of the page for the footer added below: a height of 404 gives a list of 348.
    // Heights under 56 give 0, not a negative size.
    m_scroll->setFixedSize(904, std::max(0, int(height) - 56));
    auto *list = new QWidget();
    // Filled by palette: a style sheet would reach into the select box too.
    list->setAutoFillBackground(true);
    QPalette pal = list->palette();
    pal.setColor(QPalette::Window, Qt::white);
    list->setPalette(pal);
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(16, 20, 16, 20);
    listLayout->setSpacing(0);

    QLXSelectBoxOptions so;
    so.label = QStringLiteral("语言");
    so.width = 413;
    so.height = 40;
    so.items = languageNames();
    so.value = so.items.value(m_chosen);
    so.placeholder = QStringLiteral("请选择");
    so.enabled = true;
    so.showClear = false;
    so.onChanged = [this](int index, const QString &) {
        // A negative index is ignored, so m_chosen keeps its last valid row and save() cannot
        // store -1.
        if (index >= 0)
            m_chosen = index;
    };
    m_select = new QLXSelectBox(so, list);
    m_select->setObjectName(QStringLiteral("languageSelect"));
    listLayout->addWidget(m_select, 0, Qt::AlignLeft | Qt::AlignTop);
    listLayout->addStretch(1);
    m_scroll->setWidget(list);
    col->addWidget(m_scroll);

    auto *closeButton = new QLXElevatedButton(QLXElevatedButton::secondary(QStringLiteral("关闭"), [this] {
        // The local copy keeps the callable alive during the call, even if closing destroys this
        // page and m_onClose with it.
        if (auto close = m_onClose)
            close();
    }));
    closeButton->setObjectName(QStringLiteral("closeButton"));
    auto *saveButton =
        new QLXElevatedButton(QLXElevatedButton::primary(QStringLiteral("保存"), [this] { save(); }));
    saveButton->setObjectName(QStringLiteral("saveButton"));
    col->addWidget(new QLXDialogFooter({closeButton, saveButton}, this));
}

void QLXSettingPage::save()
{
    // The settings' watchers switch the locale and save the file a second later.
    if (auto *usr = usrConfig())
        usr->language.set(m_chosen);
    // Closing comes last, after the setting is written, since the page may be gone once the closer
    // has run.
    if (auto close = m_onClose)
        close();
}

std::function<void()> QLXSettingPage::open()
{
    QLXOverlay *overlay = QLXOverlay::of();
    // Without an overlay the caller still gets a closer it can call, one that does nothing.
    if (!overlay)
        return [] {};
    QLXOverlay::PanelOptions opt;
    opt.animationMs = 200;
    return overlay->openPanel(
        dialogKey(),
        [](QLXOverlay::Closer close) -> QWidget * {
            return new QLXModalWinWidget(452, 904, close, QStringLiteral("设置"),
                                         new QLXSettingPage(904, 404, close));
        },
        opt);
}
