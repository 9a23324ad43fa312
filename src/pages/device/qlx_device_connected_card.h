#pragma once
// A counter card of the device management page: picture, the number it
// watches, and the caption below the number.

#include "platform/observable.h"

#include <QWidget>

class QLabel;
class QLXText;

class QLXDeviceConnectedCard : public QWidget
{
    Q_OBJECT
public:
    QLXDeviceConnectedCard(const QString &image, Observable<int> *count, const QString &label,
                           double cardHeight = 80, double cardWidth = 240, QWidget *parent = nullptr);

    QString countText() const;
    QLXText *caption() const { return m_caption; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_image;
    QLabel *m_count = nullptr;
    QLXText *m_caption = nullptr;
};
