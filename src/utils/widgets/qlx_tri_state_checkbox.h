#pragma once
// The select-all box of the lists: mixed, checked or unchecked, shown from an
// observable that rows elsewhere also change.

#include "platform/observable.h"

#include <QString>
#include <QWidget>
#include <functional>

enum class TriState { nullState, trueState, falseState };
QString triStateName(TriState s); // "TriState.nullState" ...

class TriStateCheckbox : public QWidget
{
    Q_OBJECT
public:
    TriStateCheckbox(Observable<TriState> *value, std::function<void(bool)> onChanged,
                     QWidget *parent = nullptr);
    TriState shown() const { return m_value ? m_value->value() : TriState::falseState; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    Observable<TriState> *m_value;
    std::function<void(bool)> m_onChanged;
};
