#pragma once
// The scrolling body of a history record page: the information view, the
// chart header with the add-chart button, the chart container and the value
// table. The container and the table come made; they are only placed here.

#include <QScrollArea>
#include <functional>
#include <memory>

class QLXHistoryData;
class QLXHistoryInfoView;

class QLXHistoryDataView : public QScrollArea
{
    Q_OBJECT
public:
    QLXHistoryDataView(std::shared_ptr<QLXHistoryData> data, QWidget *chartContainer,
                       std::function<void()> onAddChart, QWidget *table, int tableHeight,
                       QWidget *parent = nullptr);

    QLXHistoryInfoView *infoView() const { return m_info; }

private:
    QWidget *_setupWidget(std::function<void()> onAddChart, QWidget *parent);

    QLXHistoryInfoView *m_info = nullptr;
};
