/*
 * Builds the dark column of title, search box, split list area and collapse strip, and turns the
 * search box into a filter on the shared data hub. Enter in the field and a tap on the search
 * button take separate paths that meet in applySearch, which hands the text to the hub; they
 * differ in what happens to focus and caret afterwards. The hub and the config are looked up at
 * each use and may be null, in which case the action does nothing. Collapsing is only a write to
 * the user config.
 */
#include "card/qlx_data_list_menu.h"

#include "card/qlx_split_datalist_widget.h"
#include "cfg/qlx_config.h"
#include "data/qlx_data.h"
#include "platform/registry.h"
#include "utils/button/qlx_icon_button.h"
#include "utils/widgets/qlx_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
const QColor kPanel = QColor::fromRgba(0xFF020D1F);

class Line : public QWidget
{
public:
    explicit Line(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor::fromRgba(0x66FFFFFF)); }
};

// The rounded, faintly lit frame round the search button and field.
class SearchFrame : public QWidget
{
public:
    explicit SearchFrame(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(0x33FFFFFF), 1));
        p.setBrush(QColor::fromRgba(0x19FFFFFF));
        // The half-pixel inset centres the 1 px pen on whole pixels: in a 200 px wide frame the
        // path runs from 0.5 to 199.5, so the stroke fills columns 0 and 199 and is not cut off at
        // the edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
};
} // namespace

QLXDataListSearchField::QLXDataListSearchField(QWidget *parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("dataListSearch"));
    setFrame(false);
    setMaxLength(1000);
    setFont(QLXText::textStyle14w400(Qt::white).font());
    // Palette only: a style sheet would take over the placeholder's colour.
    setAttribute(Qt::WA_TranslucentBackground);
    // Starts from the current palette, so roles not set below keep their colours.
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Qt::white);
    pal.setColor(QPalette::Highlight, QColor::fromRgba(0x50FFFFFF));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::PlaceholderText, QColor::fromRgba(0x66FFFFFF));
    setPalette(pal);
    setPlaceholderText(placeholder());
    // The hint follows the language in place; the text being edited stays.
    ever(Registry::locale(), this, [this] {
        setPlaceholderText(placeholder());
        setFont(QLXText::textStyle14w400(Qt::white).font());
    });
}

// Joined from translated parts at call time, so the result is fixed text and has to be fetched
// again after a language change.
QString QLXDataListSearchField::placeholder()
{
    return trKey(QStringLiteral("设备名称")) + QStringLiteral(" / SN /  ") + trKey(QStringLiteral("文件名"));
}

QLXDataListMenu::QLXDataListMenu(double width, const QLXDataListPanels &panels, QWidget *parent)
    : QWidget(parent)
{
    Q_UNUSED(width); // the column it sits in decides the width
    setObjectName(QStringLiteral("dataListMenu"));
    auto *row = new QHBoxLayout(this);
    // The top margin of 1 keeps the children off the pixel row that paintEvent leaves unfilled.
    row->setContentsMargins(0, 1, 0, 0);
    row->setSpacing(0);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("dataListPanel"));
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *titleArea = new QWidget(panel);
    titleArea->setFixedHeight(48);
    auto *titleLayout = new QHBoxLayout(titleArea);
    titleLayout->setContentsMargins(16, 12, 0, 12);
    m_title = new QLXText(QStringLiteral("声级计数据管理软件"), QLXText::textStyle16w400(Qt::white),
                          Qt::AlignLeft | Qt::AlignVCenter, titleArea);
    m_title->setObjectName(QStringLiteral("dataListTitle"));
    titleLayout->addWidget(m_title);
    col->addWidget(titleArea);
    col->addWidget(new Line(panel));
    col->addSpacing(16);

    auto *searchHolder = new QWidget(panel);
    auto *holderLayout = new QHBoxLayout(searchHolder);
    holderLayout->setContentsMargins(16, 12, 16, 12);
    auto *frame = new SearchFrame(searchHolder);
    frame->setFixedHeight(40);
    auto *frameLayout = new QHBoxLayout(frame);
    frameLayout->setContentsMargins(8, 0, 8, 0);
    frameLayout->setSpacing(4);
    QLXIconButton::Options so;
    so.image = so.hoverImage = QStringLiteral("images/search.png");
    so.color = Qt::white; // drawn on the dark panel
    so.onTap = [this] { searchFromButton(); };
    m_searchButton = new QLXIconButton(so, frame);
    m_searchButton->setObjectName(QStringLiteral("dataListSearchButton"));
    m_field = new QLXDataListSearchField(frame);
    // A newly built menu shows the filter the hub already holds. Setting the text does not emit
    // returnPressed, so no search runs here.
    if (auto *hub = QLXData::to())
        m_field->setText(hub->searchText.value());
    connect(m_field, &QLineEdit::returnPressed, this, [this] { searchFromField(); });
    frameLayout->addWidget(m_searchButton);
    frameLayout->addWidget(m_field, 1);
    holderLayout->addWidget(frame);
    col->addWidget(searchHolder);
    col->addSpacing(24);

    m_split = new QLXSplitDatalistWidget(panels, panel);
    // The only stretch in this column, so the split takes all the height the fixed parts leave.
    col->addWidget(m_split, 1);
    row->addWidget(panel, 1);

    auto *strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("collapseStrip"));
    strip->setFixedWidth(16);
    auto *stripLayout = new QVBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    QLXIconButton::Options co;
    co.image = QStringLiteral("images/collapse_out.png");
    co.hoverImage = QStringLiteral("images/collapse_in.png");
    co.width = 16;
    co.height = 76;
    // Captures nothing and hides nothing here; it writes the same value that choosing tab 1 of the
    // main menu writes.
    co.onTap = [] {
        if (auto *config = QLXConfig::to())
            config->usrConfig->menuCollapsed.set(1);
    };
    m_collapse = new QLXIconButton(co, strip);
    m_collapse->setObjectName(QStringLiteral("collapseButton"));
    stripLayout->addWidget(m_collapse, 0, Qt::AlignCenter);
    row->addWidget(strip);
}

void QLXDataListMenu::paintEvent(QPaintEvent *)
{
    // Panel and strip share the dark fill, one pixel below the title bar.
    QPainter(this).fillRect(rect().adjusted(0, 1, 0, 0), kPanel);
}

void QLXDataListMenu::applySearch()
{
    if (auto *hub = QLXData::to()) {
        // The text must be stored before updateSearch is called, which gets no argument.
        hub->searchText.set(m_field->text());
        hub->updateSearch();
    }
}

void QLXDataListMenu::searchFromField()
{
    // Caret and selection are read before the search, because the code below allows for the field
    // being changed or destroyed by it.
    const int cursor = m_field->cursorPosition();
    const int selStart = m_field->selectionStart();
    const int selLength = m_field->selectedText().size();
    QPointer<QLXDataListSearchField> field(m_field);
    applySearch();
    if (!field)
        return;
    // Focus comes back before the selection is restored. With this focus reason QLineEdit does not
    // select all its text, as it would for a Tab.
    field->setFocus(Qt::OtherFocusReason);
    if (selStart >= 0 && selLength > 0) {
        // Keep the caret at the end the user left it.
        if (cursor == selStart)
            field->setSelection(selStart + selLength, -selLength);
        else
            field->setSelection(selStart, selLength);
    } else {
        field->setCursorPosition(cursor);
    }
}

void QLXDataListMenu::searchFromButton()
{
    applySearch();
    if (m_field)
        m_field->clearFocus();
}
