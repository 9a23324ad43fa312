#pragma once
// What the content area shows when there is nothing to show: the blank
// picture with "暂无数据" over its lower part, centred.

#include <QWidget>

class QLXText;

class QLXBlankPage : public QWidget
{
    Q_OBJECT
public:
    explicit QLXBlankPage(QWidget *parent = nullptr);
    QLXText *caption() const { return m_caption; }

private:
    QLXText *m_caption;
};
