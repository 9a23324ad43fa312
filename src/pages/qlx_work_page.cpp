/*
 * Lays out a row of two parts: a main view that stays and takes the spare width, and a left side
 * that is rebuilt. The menuCollapsed setting picks the left side: 0 gives the data-list panel, any
 * other value the strip. The expand button only writes that setting; the watcher set in the
 * constructor then calls rebuildLeft().
 */
#include "pages/qlx_work_page.h"

#include "card/qlx_data_list_menu.h"
#include "cfg/qlx_config.h"
#include "pages/qlx_main_view.h"
#include "pages/qlx_shell_parts.h"
#include "utils/button/qlx_icon_button.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// The strip standing in for the collapsed panel.
class ExpandStrip : public QWidget
{
public:
    explicit ExpandStrip(QWidget *parent) : QWidget(parent) { setFixedWidth(16); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The top pixel row stays unpainted. The alpha 0x19 is 25 of 255, so the strip is black at
        // about 10 percent.
        QPainter(this).fillRect(rect().adjusted(0, 1, 0, 0), QColor::fromRgba(0x19000000));
    }
};

QLXUsrConfig *usrConfig()
{
    auto *config = QLXConfig::to();
    return config ? config->usrConfig.get() : nullptr;
}
} // namespace

QLXWorkPage::QLXWorkPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("workPage"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_main = new QLXMainViewPage(this);
    m_row->addWidget(m_main, 1);
    rebuildLeft();
    if (auto *usr = usrConfig())
        ever(usr->menuCollapsed, this, [this] { rebuildLeft(); });
}

void QLXWorkPage::rebuildLeft()
{
    // Collapsing removes the panel with its split and its typed text; the
    // tree height and the searched text live on in the settings and the hub.
    delete m_menu.data();
    // The pointers are QPointers, so after the deletes the getters of whichever side is not
    // rebuilt return null; m_expand goes with its parent strip.
    delete m_strip.data();
    auto *usr = usrConfig();
    // Without a user config the panel counts as expanded.
    const bool collapsed = usr && usr->menuCollapsed.value() != 0;
    if (!collapsed) {
        // The factories are read on each rebuild, so entries set later take effect the next time
        // the panel is built.
        const auto &parts = QLXShellParts::instance();
        m_menu = new QLXDataListMenu(384, {parts.devicesPanel, parts.localFilesPanel}, this);
        m_menu->setFixedWidth(400);
        m_row->insertWidget(0, m_menu);
        return;
    }
    m_strip = new ExpandStrip(this);
    m_strip->setObjectName(QStringLiteral("expandStrip"));
    auto *col = new QVBoxLayout(m_strip);
    col->setContentsMargins(0, 1, 0, 0);
    QLXIconButton::Options o;
    o.hoverImage = QStringLiteral("images/un_collapse_in.png");
    o.image = QStringLiteral("images/un_collapse_out.png");
    o.width = 16;
    o.height = 76;
    o.onTap = [] {
        if (auto *u = usrConfig())
            u->menuCollapsed.set(0);
    };
    m_expand = new QLXIconButton(o, m_strip);
    m_expand->setObjectName(QStringLiteral("expandButton"));
    col->addWidget(m_expand, 0, Qt::AlignCenter);
    m_row->insertWidget(0, m_strip);
}
