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
    // Whole seconds from `start` to `stop` ("yyyy-MM-dd HH:mm:ss"); 0 when
    // either does not parse or the span is negative.
    static qint64 wholeSeconds(const QString &start, const QString &stop);
    // The time `fraction` of `seconds` (truncated) after `start`; `start`
    // itself, as written, when that is no time at all.
    static QString calTimeLabel(const QString &start, qint64 seconds, double fraction);
    // "yyyy-MM-dd HH:mm:ss" -> its "HH:mm:ss", or its "MM-dd HH:mm:ss"
    // `withDate`; "" when it does not parse.
    static QString trimShortTime(const QString &text, bool withDate = false);

    // The samples the range selector draws now.
    const std::vector<double> &samples() const;
    RangeSelector *rangeSelector() const { return m_selector; }

    // The range selector's change callback.
    void _onChartRangeChange(double start, double end);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QWidget *_infoWidget();
    void layoutOverview();
    void placeMovingLabels();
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
