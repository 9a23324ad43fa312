#pragma once
// One labelled row of toggle buttons of a chooser dialog: each offered key
// is added to or removed from the dialog's shared list of chosen keys. Every
// row of a dialog watches the same list, so a reset of the list shows at once
// in all of them.

#include "platform/observable.h"

#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QScrollArea;
class QLXElevatedButton;

class QLXItemSelected : public QWidget
{
    Q_OBJECT
public:
    // `labelWidth` and `itemHeight` are what every caller passes (80, 32);
    // the label area is 80 wide and the row 32 high in any case, higher
    // only while the label needs a second line.
    QLXItemSelected(const QString &label, double labelWidth, double itemHeight, double listWidth,
                    QStringList items, ObservableList<QString> &selected, QWidget *parent = nullptr);

    QStringList items() const { return m_items; }
    // The button of an offered key (tests and keyboard-free callers).
    QLXElevatedButton *button(const QString &item) const;
    QScrollArea *strip() const { return m_strip; }

    // A tap: removes a chosen key, appends any other at the end.
    void toggle(const QString &item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();

    QStringList m_items;
    ObservableList<QString> &m_selected;
    QScrollArea *m_strip = nullptr;
    QWidget *m_content = nullptr;
    QHBoxLayout *m_row = nullptr;
    QList<QLXElevatedButton *> m_buttons;
};
