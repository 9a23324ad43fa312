#pragma once
// Entry of a time of day as hours, minutes and seconds: shows the time of the
// caller's date-time and opens three wheels with "取消" and "确定". What it
// stores is always a date-time on 1 January 1970.

#include "platform/observable.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLXText;
class QLXIconButton;
class QLXWheelPicker;
class QLXElevatedButton;

class QLXTimePickBox : public QWidget
{
    Q_OBJECT
public:
    explicit QLXTimePickBox(Observable<QDateTime> *value, QWidget *parent = nullptr);
    bool isOpen() const { return m_open; }
    QString shownText() const;
    int pendingSeconds() const { return m_pending; }
    QList<QLXWheelPicker *> wheels() const { return m_wheels; }
    QLXElevatedButton *okButton() const { return m_ok; }
    QLXElevatedButton *cancelButton() const { return m_cancel; }
    void open();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void refresh();
    void closePopup();

    Observable<QDateTime> *m_value;
    bool m_open = false;
    int m_pending = 0;
    QLXText *m_text = nullptr;
    QLXIconButton *m_icon = nullptr;
    QList<QLXWheelPicker *> m_wheels;
    QPointer<QLXElevatedButton> m_ok;
    QPointer<QLXElevatedButton> m_cancel;
    std::function<void()> m_close;
};
