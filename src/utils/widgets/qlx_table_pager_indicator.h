#pragma once
// The pager under the stored-record tables: record count caption, page
// buttons with previous/next (where they lead somewhere) and ellipses, and a
// go-to box. It reads and writes the owner's page index and reports every
// change of page count or page once. Too narrow for one row of 40 pixels,
// the caption stands on a row of its own above the rest.

#include "platform/observable.h"
#include "utils/widgets/qlx_text.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

enum class PagerItemTypes { prev, next, ellipsis, number };
QString pagerItemTypeName(PagerItemTypes t); // "PagerItemTypes.prev" ...

struct PagerCell
{
    PagerItemTypes type;
    std::optional<qint64> page; // where a tap goes; none for a cell going nowhere
    bool selected = false;
    QString label() const;
};

// One cell of the pager: a label, a frame when it is the current page.
class PagerIndicatorItem : public QWidget
{
    Q_OBJECT
public:
    PagerIndicatorItem(PagerCell cell, std::function<void()> onTap, QWidget *parent = nullptr);
    const PagerCell &cell() const { return m_cell; }
    static int widthFor(const QString &label);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    PagerCell m_cell;
    std::function<void()> m_onTap;
};

class QLXTablePagerIndicator : public QWidget
{
    Q_OBJECT
public:
    using PageChanged = std::function<void(qint64 totalPages, qint64 page, qint64 previousPage)>;
    QLXTablePagerIndicator(qint64 total, qint64 pageSize, PageChanged onPageChanged,
                           const QLXTextStyle &textStyle, Observable<qint64> *page,
                           QWidget *parent = nullptr);

    // The owner rebuilds the pager with a new record count.
    void setTotal(qint64 total);
    // Builds the row again from the current page (the owner's rebuild).
    void rebuild();

    qint64 totalPages() const { return m_totalPages; }
    QString caption() const;
    QStringList cellLabels() const;
    QList<PagerIndicatorItem *> cells() const { return m_cells; }
    QLineEdit *goToBox() const { return m_goTo; }

    static std::vector<PagerCell> generatePager(qint64 totalPages, qint64 current);
    bool twoRows() const { return m_twoRows; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool event(QEvent *e) override;

private:
    void arrange();
    void place(bool twoRows);
    void executeCallback();
    void tap(const PagerCell &cell);
    void goTo();

    qint64 m_total;
    PageChanged m_onPageChanged;
    QLXTextStyle m_textStyle;
    Observable<qint64> *m_page;
    const int m_visiblePages = 5;
    const int m_sideDiff = 2;
    const int m_pageEach = 5;
    qint64 m_totalPages = 0;
    std::optional<qint64> m_lastTotalPages;
    std::optional<qint64> m_lastPage;
    std::optional<qint64> m_shownPage; // the page of the last build

    QLXText *m_caption = nullptr;
    QWidget *m_controls = nullptr; // page buttons and the go-to box
    QHBoxLayout *m_top = nullptr;
    QHBoxLayout *m_bottom = nullptr;
    bool m_twoRows = false;
    QWidget *m_cellBox = nullptr;
    QList<PagerIndicatorItem *> m_cells;
    QLineEdit *m_goTo = nullptr;
};
