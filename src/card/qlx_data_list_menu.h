#pragma once
// The dark data-list panel at the left of the work page: the program's title,
// the search box whose text filters both trees, the split of the device tree
// and local files panels, and the strip at its right edge that collapses it.

#include "card/qlx_split_datalist_widget.h"

#include <QLineEdit>
#include <QWidget>

class QLXIconButton;
class QLXText;

// The data-list search field: searches on Enter and keeps the caret there.
class QLXDataListSearchField : public QLineEdit
{
    Q_OBJECT
public:
    explicit QLXDataListSearchField(QWidget *parent = nullptr);
    static QString placeholder(); // in the current language
};

class QLXDataListMenu : public QWidget
{
    Q_OBJECT
public:
    // `panels` fill the two areas of the split.
    explicit QLXDataListMenu(double width = 384, const QLXDataListPanels &panels = {},
                             QWidget *parent = nullptr);

    QLXDataListSearchField *searchField() const { return m_field; }
    QLXIconButton *searchButton() const { return m_searchButton; }
    QLXIconButton *collapseButton() const { return m_collapse; }
    QLXSplitDatalistWidget *splitArea() const { return m_split; }
    QLXText *title() const { return m_title; }

    // Enter in the field: search and go on typing where the caret was.
    void searchFromField();
    // The search button: search and leave the field.
    void searchFromButton();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void applySearch();

    QLXText *m_title = nullptr;
    QLXDataListSearchField *m_field = nullptr;
    QLXIconButton *m_searchButton = nullptr;
    QLXIconButton *m_collapse = nullptr;
    QLXSplitDatalistWidget *m_split = nullptr;
};
