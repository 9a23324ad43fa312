#pragma once
// A wrapping row: children side by side at their size hints, wrapping to a
// new line when the width runs out, `spacing` pixels between controls and
// `lineSpacing` (the same unless given) between lines.

#include <QLayout>
#include <QList>

class QLXFlowLayout : public QLayout
{
public:
    explicit QLXFlowLayout(QWidget *parent = nullptr, int spacing = 8, int lineSpacing = -1);
    ~QLXFlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return doLayout(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int doLayout(const QRect &rect, bool apply) const;
    QList<QLayoutItem *> m_items;
    int m_gap;
    int m_lineGap;
};
