#pragma once
// The body of the import error list: a heading over a scrolling list of the
// files that failed, each with its name and message.

#include "utils/qlx_error_code.h"

#include <QWidget>
#include <vector>

class QScrollArea;

class QLXErrorListMsgWidget : public QWidget
{
    Q_OBJECT
public:
    QLXErrorListMsgWidget(double height, std::vector<QLXErrorCode> errors, const QString &title,
                          QWidget *parent = nullptr);
    int rowCount() const { return int(m_errors.size()); }
    QScrollArea *listArea() const { return m_area; }

private:
    std::vector<QLXErrorCode> m_errors;
    QScrollArea *m_area = nullptr;
};
