#pragma once
// The work page below the title bar: the data-list panel (or, while it is
// collapsed, the narrow strip that brings it back) beside the main view.

#include "card/qlx_data_list_menu.h"
#include "utils/button/qlx_icon_button.h"

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLXMainViewPage;

class QLXWorkPage : public QWidget
{
    Q_OBJECT
public:
    explicit QLXWorkPage(QWidget *parent = nullptr);

    QLXDataListMenu *dataListMenu() const { return m_menu; }
    QWidget *expandStrip() const { return m_strip; }
    QLXIconButton *expandButton() const { return m_expand; }
    QLXMainViewPage *mainView() const { return m_main; }

private:
    void rebuildLeft();

    QHBoxLayout *m_row = nullptr;
    QPointer<QLXDataListMenu> m_menu;
    QPointer<QWidget> m_strip;
    QPointer<QLXIconButton> m_expand;
    QLXMainViewPage *m_main = nullptr;
};
