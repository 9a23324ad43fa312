#pragma once
// The top of a record's data view: the information line (test times,
// duration, sensitivity) and the time-window overview, where the range
// selector over the record's "LAF" curve moves the window that the charts,
// tables and report read from the record.

#include "data/qlx_curve_values.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class QLXHistoryData;
class QLXText;
class RangeSelector;

class QLXHistoryInfoView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kInfoHeight = 70;
    static constexpr int kTickerHeight = 30;

    explicit QLXHistoryInfoView(std::shared_ptr<QLXHistoryData> data, QWidget *parent = nullptr);

    // What the range selector draws: the "LAF" values scaled to pixel rows
    // of a box `height` high, loudest at the top; unscaled when the curve is
    // flat, silent or has no valid value.
    static std::vector<double> processSamples(const QLXCurveValues &values, double height);
    // Whole seconds from `start` to `stop`; 0 when either is missing or the
    // span is negative.
    static qint64 wholeSeconds(std::optional<qint64> start, std::optional<qint64> stop);
    // The instant `fraction` of the whole seconds from `start` to `stop`
    // (truncated) after `start`: `stop` itself for the whole span.
    static std::optional<qint64> windowInstant(std::optional<qint64> start, std::optional<qint64> stop,
                                               double fraction);
    // The row at `fraction` of a record of `rows` rows (its curves' points,
    // in file order, a second apart as they count them): the row
    // `fraction` of the way from the first to the last, truncated.
    static qint64 windowRow(qint64 rows, double fraction);
    // The steps of the overview: the rows after the first, or, for a record
    // without curves, the whole seconds of its span.
    qint64 overviewSteps() const;
    // "yyyy-MM-dd HH:mm:ss" -> its "HH:mm:ss", or its "MM-dd HH:mm:ss"
    // `withDate`; "" when it does not parse.
    static QString trimShortTime(const QString &text, bool withDate = false);
    // A window end as the ticker shows it: trimShortTime of its text, and at
    // a time the autumn change repeats, the UTC offset that tells which pass
    // ("02:30:19 +01:00").
    static QString windowLabel(const QString &text, std::optional<qint64> at, bool withDate = false,
                               std::optional<qint64> clock = std::nullopt);

    // The samples the range selector draws now.
    const std::vector<double> &samples() const;
    RangeSelector *rangeSelector() const { return m_selector; }

    // The range selector's change callback.
    void _onChartRangeChange(double start, double end);

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool event(QEvent *e) override;

private:
    QWidget *_infoWidget();
    void layoutOverview();
    void placeMovingLabels();
    // The record's end times and the window's, each as wide as it reads.
    void placeTickerLabels();
    // Whether the ticker labels carry the date: the record spans midnight.
    bool labelsWithDate() const;

    std::shared_ptr<QLXHistoryData> m_data;
    QWidget *m_overview = nullptr;
    RangeSelector *m_selector = nullptr;
    QWidget *m_ticker = nullptr;
    QLXText *m_leftEnd = nullptr;
    QLXText *m_rightEnd = nullptr;
    QLXText *m_startLabel = nullptr;
    QLXText *m_endLabel = nullptr;
    QSize m_laidOutFor;
};
