#pragma once
// The band table beside a band chart of an octave record: per band the level
// of each of the chart's quantities at the row (the window's end) the chart
// built it for. A 1/3
// octave record shows its bands in three pages, switched by the buttons
// "1" "2" "3", which write the chart configuration's page.

#include "utils/qlx_app_type.h"

#include <QWidget>
#include <memory>
#include <optional>

class QLXOctChartCfg;
class QLXOctHistoryData;
class QLabel;

class QLXOctHistoryTableView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 438;
    static constexpr int kCellHeight = 26;

    QLXOctHistoryTableView(QLXAppType appType, std::shared_ptr<QLXOctChartCfg> chartCfg,
                           std::shared_ptr<QLXOctHistoryData> data, std::optional<qint64> atRow,
                           QWidget *parent = nullptr);

    // "31.5 Hz", "1k Hz", "12.5k Hz".
    static QString bandLabel(double hz);
    // The rows shown now, head row first, each as its cell texts.
    QList<QStringList> rowTexts() const;
    int builds() const { return m_builds; }

private:
    QWidget *buildRows(int page, QWidget *parent);
    void showPage();
    // Builds the rows again in the current language.
    void relabel();

    QLXAppType m_appType;
    std::shared_ptr<QLXOctChartCfg> m_chartCfg;
    std::shared_ptr<QLXOctHistoryData> m_data;
    std::optional<qint64> m_row;
    QWidget *m_box = nullptr;
    QWidget *m_rows = nullptr;
    QList<QLabel *> m_pageButtons;
    int m_builds = 0;
};
