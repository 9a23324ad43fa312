#pragma once
// Drawing shared by the statistics charts, live and of records: the
// distribution chart (step areas of level distributions over a dB axis with
// a % axis) and the styling of the statistics level-time chart. A chart is
// drawn by: style once, add the series, finish (ranges and legend), replot.

#include "data/qlx_chart_type.h"
#include "pages/common/qlx_chart_conventions.h"

#include <QStringList>
#include <QVector>

class QCustomPlot;
class QCPGraph;

namespace qlxstatchart {

// The live distribution name of a key: "LAF" gives "LAFLN" or "LAFSL".
QString distributionName(const QString &key, QLXLnType lnType);

// Axes of a distribution chart: x numeric "dB" up to 160, no grid, at most
// 2 labels per 100 px; y numeric "%" 0 to 100 with the dashed grid.
void styleDistributionChart(QCustomPlot *plot);

// One step-area series per entry of `names` that `lookup` finds, filled in
// the palette colour of the entry's position, without a visible border; an
// entry without data keeps its colour slot.
QVector<QCPGraph *> addDistributionSeries(QCustomPlot *plot, const QStringList &names,
                                          const qlxchart::SeriesLookup &lookup);

// Ranges and the chart's own legend items, after the series are added: x
// from 0 (live charts) or from the smallest key of the data (records) to 160.
void finishDistributionChart(QCustomPlot *plot, bool xFromZero);

// Axes of a statistics level-time chart: date-time x axis ("HH:mm:ss", at
// most 2 labels per 100 px), y numeric "dB" with the dashed grid.
void styleLevelTimeChart(QCustomPlot *plot);
// Ranges from the data and the kit's own legend items.
void finishLevelTimeChart(QCustomPlot *plot);

} // namespace qlxstatchart
