#pragma once
// One cell of the history value tables: its text centred in 14 px on a
// white or shaded ground, with a hairline on its right and bottom edges.
// Texts are data (quantity keys, values) and are shown as they stand.

#include <QColor>
#include <QString>
#include <QWidget>

class QHBoxLayout;

class QLXHistoryTableCell : public QWidget
{
    Q_OBJECT
public:
    static inline const QColor headFill = QColor::fromRgba(0xFFF2F3F5);
    static inline const QColor oddFill = QColor::fromRgba(0xFFFAFAFA);

    QLXHistoryTableCell(QString text, QColor fill, int height, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QColor fill() const { return m_fill; }
    QColor textColor() const { return m_textColor; }

    // A row of equally wide cells, one per text.
    static QWidget *row(const QStringList &texts, QColor fill, int height, QWidget *parent,
                        QList<QLXHistoryTableCell *> *cells = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text;
    QColor m_fill;
    QColor m_textColor;
};
