#pragma once
// The parts the device tree panel and the local files panel share: the dark
// panel colour, the title bar with its white mark, the thin rule under it and
// the scrolled column of tree rows.

#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QHBoxLayout;
class QLXIconButton;
class QMouseEvent;
class QPainter;
class QScrollArea;
class QVBoxLayout;

namespace qlxtreepanel {

inline const QColor kPanelColor = QColor::fromRgba(0xFF020D1F);

// A white mark, the title and a stretch; buttons go at the end of `row`.
QWidget *titleBar(const QString &titleKey, const QString &titleName, QWidget *parent,
                  QHBoxLayout **row = nullptr);

// The 1 px rule in 0x33FFFFFF.
QWidget *rule(QWidget *parent);

// The rows' column in a transparent scroller with a thin white scrollbar; the
// rows are inserted before the closing stretch of `rows`.
struct Scroller
{
    QScrollArea *scroll = nullptr;
    QWidget *body = nullptr;
    QVBoxLayout *rows = nullptr;
};
Scroller scroller(QWidget *parent, const QPalette &bodyPalette, const QString &bodyName,
                  Qt::ScrollBarPolicy vertical);

// A new search shows its rows from the first: the old scroll position would
// put other rows under the pointer.
void scrollToTopOnSearch(QScrollArea *scroll);

// Takes the tiles out of the column. A tile may be the one whose tap got us
// here: it is deleted once that tap has finished.
void dropTiles(QVBoxLayout *rows, const std::vector<QWidget *> &tiles);
template <class Tile> void dropTiles(QVBoxLayout *rows, std::vector<Tile *> &tiles)
{
    dropTiles(rows, std::vector<QWidget *>(tiles.begin(), tiles.end()));
    tiles.clear();
}

inline const QColor kSelectedColor = QColor::fromRgba(0x66FFFFFF);
inline const QColor kGuideColor = QColor::fromRgba(0x33FFFFFF);

// A picture that lets clicks through to its row.
QLabel *iconLabel(const QString &image, QSize size, const QColor &tint, QWidget *parent);

// The open/close sign of both trees (and of drop-down boxes): a chevron
// pointing down on a closed row, up on an open one.
QString chevronImage(bool open);

// The 16 px white open/close button of a row with children.
QLXIconButton *chevron(const QString &image, std::function<void()> onTap, QWidget *parent);

// The guide lines of a row `depth` deep, `indent` per level: from each parent
// down to its children, the last one turning right at `mid` into the row's
// box at `boxLeft`. `linesBelow[level]` keeps a level's line going down.
void paintGuides(QPainter &p, int depth, const std::vector<bool> &linesBelow, int indent, qreal mid,
                 int boxLeft, int rowHeight);

// A row's rounded box: the light fill when selected, else the panel's.
void paintBox(QPainter &p, const QRect &box, bool selected);

// A name from a meter or a user: shown as it is (never looked up as a
// translation, its unseen characters made visible), in one line cut with
// an ellipsis, at most `maxWidth` wide.
// Before it is laid out (no width yet) it is cut at `unlaidWidth`.
class PlainElidedLabel : public QLabel
{
public:
    PlainElidedLabel(const QString &text, const QColor &color, int maxWidth, int unlaidWidth,
                     QWidget *parent);
    QString shown() const;
    void setColor(const QColor &color);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_full;
    QColor m_color;
    int m_unlaidWidth;
};

} // namespace qlxtreepanel

// A tree row that opens on a tap (a left press released inside it) and on a
// double click. The action is read at that moment: the rows own it and may
// change it when they take a new entry.
class QLXTreeRow : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    virtual std::function<void()> tapAction() const = 0;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

    bool m_pressed = false;
};
