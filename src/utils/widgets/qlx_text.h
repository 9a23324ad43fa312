#pragma once
// The one text control: shows the translation of a key (the Chinese wording)
// in the current UI language and follows language changes in place. Its
// static styles are the type scale of the whole UI.

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

struct QLXTextStyle
{
    QColor color = Qt::black;
    int pixelSize = 14;
    int weight = 400;
    qreal lineHeight = 1.25;
    QString family; // empty: the family of the application theme

    QFont font() const;
};

class QLXText : public QLabel
{
    Q_OBJECT
public:
    explicit QLXText(const QString &key = QString(), const QLXTextStyle &style = QLXTextStyle(),
                     Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, QWidget *parent = nullptr);

    QString key() const { return m_key; }
    void setKey(const QString &key);
    QLXTextStyle style() const { return m_style; }
    void setStyle(const QLXTextStyle &style);
    void setTextColor(const QColor &c);
    // One line cut with an ellipsis instead of growing or wrapping.
    void setElide(bool on);
    bool elides() const { return m_elide; }
    // When cut, the last `length` characters stay whole and the ellipsis goes before them.
    void setElideKeepingEnd(int length);
    // What is on screen (the elided text when cut).
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static QLXTextStyle textStyle12w400();
    static QLXTextStyle textStyle14w400(const QColor &c);
    static QLXTextStyle textStyle14w800();
    static QLXTextStyle textStyle16w400(const QColor &c);
    static QLXTextStyle textStyle16h1();
    static QLXTextStyle textStyle18w400(const QColor &c);
    static QLXTextStyle textStyle20w400();
    static QLXTextStyle textStyle24w400(const QColor &c);
    // Axis labels, axis titles and legend items; carries the family of the
    // current language.
    static QLXTextStyle getChartAxisLabelStyle();

protected:
    void paintEvent(QPaintEvent *e) override;
    bool event(QEvent *e) override;

private:
    void retranslate();
    void applyStyle();

    QString m_key;
    QLXTextStyle m_style;
    bool m_elide = false;
    int m_keptEnd = 0;
};
