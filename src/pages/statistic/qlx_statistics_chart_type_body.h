#pragma once
// The common body of the statistics chart-type dialogs: a row of picture
// cards, 10 px apart, over the "取消" / "确定" bar. The cards are rebuilt by
// the dialog whenever its choice changes; "确定" confirms, then closes.

#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QLXAtlasCardBox;
class QLXElevatedButton;

class QLXStatisticsChartTypeBody : public QWidget
{
    Q_OBJECT
public:
    QLXStatisticsChartTypeBody(double width, double height, std::function<void()> onClose,
                               std::function<void()> onConfirm, QWidget *parent = nullptr);

    QList<QLXAtlasCardBox *> cards() const { return m_cards; }
    // Caption keys of the shown cards, in order.
    QStringList captions() const { return m_captions; }
    QLXElevatedButton *cancelButton() const { return m_cancel; }
    QLXElevatedButton *confirmButton() const { return m_confirm; }

protected:
    struct Card
    {
        QString caption;
        QString picture;
        bool selected;
        std::function<void()> onTap;
    };
    // Replaces the cards (later, so a card's own tap may trigger it).
    void setCards(const QList<Card> &cards);
    void paintEvent(QPaintEvent *) override;

private:
    std::function<void()> m_onClose;
    std::function<void()> m_onConfirm;
    QHBoxLayout *m_row = nullptr;
    QList<QLXAtlasCardBox *> m_cards;
    QStringList m_captions;
    QLXElevatedButton *m_cancel = nullptr;
    QLXElevatedButton *m_confirm = nullptr;
};
