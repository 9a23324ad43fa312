#pragma once
// The kit's one-line inputs: labelled text boxes bound to a caller's value,
// committing the finished entry (Enter, focus loss, a click outside), the
// search field of the device tool bar and the read-only text line.

#include "platform/observable.h"
#include "utils/widgets/qlx_text.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QWidget>
#include <functional>
#include <vector>

class QLXIconButton;

// Accepts or refuses the whole text an edit would leave in the field.
using QLXInputFilter = std::function<bool(const QString &text)>;
namespace QLXInputFilters {
QLXInputFilter digitsOnly();
// The text must match `pattern` from its start to its end (an empty text passes).
QLXInputFilter pattern(const QString &pattern);
} // namespace QLXInputFilters

// The framed field shared by the boxes: white fill, 1-px frame that turns to
// the accent while focused, grey when read-only. Enter commits twice (the
// field's editing-complete and submit events), losing the focus once; a
// click anywhere outside the field takes the focus away.
class QLXLineField : public QLineEdit
{
    Q_OBJECT
public:
    explicit QLXLineField(QWidget *parent = nullptr);
    std::function<void(const QString &)> onCommit;
    // An edit the filters refused (a key that was dropped), with the text it
    // would have left; after the keystroke, so it may show a message.
    std::function<void(const QString &refused)> onRefused;
    void setHintKey(const QString &key, const QLXTextStyle &hintStyle);
    void setTextStyle(const QLXTextStyle &style);
    void setFilters(std::vector<QLXInputFilter> filters);
    void setBorderless(bool on);
    QColor hintColor() const { return m_hintStyle.color; }

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    bool event(QEvent *e) override;

private:
    void restyle();
    void commit();

    QString m_hintKey;
    QLXTextStyle m_hintStyle;
    QLXTextStyle m_textStyle;
    bool m_borderless = false;
    bool m_watching = false;
};

class QLXRowInputBox : public QWidget
{
    Q_OBJECT
public:
    QLXRowInputBox(const QString &label, Observable<QString> *value, const QLXTextStyle &textStyle,
                   std::function<void(const QString &)> onCommit, QWidget *parent = nullptr);
    QLXLineField *field() const { return m_field; }

private:
    QLXLineField *m_field;
};

class QLXColumnInputBox : public QWidget
{
    Q_OBJECT
public:
    QLXColumnInputBox(Observable<QString> *value, std::function<void(const QString &)> onCommit,
                      QWidget *parent = nullptr);
    QLXLineField *field() const { return m_field; }

private:
    QLXLineField *m_field;
};

class QLXColumnInputFolderBox : public QWidget
{
    Q_OBJECT
public:
    QLXColumnInputFolderBox(Observable<QString> *value, bool editable,
                            std::function<void(const QString &)> onCommit, QWidget *parent = nullptr);
    QLXLineField *field() const { return m_field; }
    QLXIconButton *folderButton() const { return m_folder; }

private:
    QLXLineField *m_field;
    QLXIconButton *m_folder;
};

class QLXRowInputIntBox : public QWidget
{
    Q_OBJECT
public:
    QLXRowInputIntBox(const QString &label, const QLXTextStyle &labelStyle, qint64 value, bool readOnly,
                      std::vector<QLXInputFilter> inputFilters, std::function<void(const QString &)> onCommit,
                      QWidget *parent = nullptr);
    QLXLineField *field() const { return m_field; }

private:
    QLXLineField *m_field;
};

class QLXRowInputNumBox : public QWidget
{
    Q_OBJECT
public:
    QLXRowInputNumBox(const QLXTextStyle &labelStyle, double value,
                      std::function<void(const QString &)> onCommit, QWidget *parent = nullptr);
    QLXLineField *field() const { return m_field; }

private:
    QLXLineField *m_field;
};

class QLXSearchTextFieldBox : public QWidget
{
    Q_OBJECT
public:
    QLXSearchTextFieldBox(const QString &text, const QString &hint,
                          std::function<void(const QString &)> onSearch, QWidget *parent = nullptr);
    QLineEdit *field() const { return m_field; }
    QLXIconButton *searchButton() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QLineEdit *m_field;
    QLXIconButton *m_icon;
};

class QLXTextRowLine : public QWidget
{
    Q_OBJECT
public:
    QLXTextRowLine(const QString &label, const QString &text, const QLXTextStyle &textStyle,
                   QWidget *parent = nullptr);
    QLXText *valueText() const { return m_value; }

private:
    QLXText *m_value;
};
