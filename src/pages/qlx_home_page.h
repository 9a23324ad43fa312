#pragma once
// The one screen of the program.

#include <QWidget>

class QLXHomePage : public QWidget
{
    Q_OBJECT
public:
    explicit QLXHomePage(QWidget *parent = nullptr);
};
