#pragma once
// The one screen of the program: a thin grey border round the title bar and
// the work page.

#include <QWidget>

class QLXTitleBarArea;
class QLXWorkPage;

class QLXHomePage : public QWidget
{
    Q_OBJECT
public:
    explicit QLXHomePage(QWidget *parent = nullptr);
    QLXTitleBarArea *titleBar() const { return m_title; }
    QLXWorkPage *workPage() const { return m_work; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QLXTitleBarArea *m_title;
    QLXWorkPage *m_work;
};
