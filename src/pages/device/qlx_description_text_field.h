#pragma once
// The multi-line notes field of the edit meter dialog: a caption at the left
// and a framed text area with a character counter that writes every change
// into the caller's observable text.

#include "platform/observable.h"
#include "utils/widgets/qlx_text.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;

class QLXDescriptionTextField : public QWidget
{
    Q_OBJECT
public:
    QLXDescriptionTextField(const QString &label, const QString &hint, double fieldWidth, double labelWidth,
                            double fieldHeight, Observable<QString> *text, int maxLines, int maxLength,
                            const QLXTextStyle &textStyle, QWidget *parent = nullptr);

    QPlainTextEdit *area() const { return m_area; }
    QLabel *counter() const { return m_counter; }

private:
    void onEdited();

    Observable<QString> *m_text;
    int m_maxLength;
    QPlainTextEdit *m_area = nullptr;
    QLabel *m_counter = nullptr;
};
