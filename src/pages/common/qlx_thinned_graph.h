#pragma once
// A line graph of a long series that hands the plot only what it draws: per
// pixel column of its key axis, the first, lowest, highest and last point
// (the plot's own sampling then gives the very same lines as over every
// point). Thinned again whenever the axis's range or length changes. The
// points themselves stay for everything that asks about the data (the
// trackball, the counts), so only the drawing is thinned. A level-time line
// reads them from the record itself (QLXLevelRows), never copied.

#include "pages/common/qlx_level_rows.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QVector>
#include <functional>
#include <memory>
#include <optional>

class QLXThinnedGraph : public QCPGraph
{
    Q_OBJECT
public:
    QLXThinnedGraph(QCPAxis *keyAxis, QCPAxis *valueAxis);

    // Keys ascending, as a level-time series runs; NaN values are gaps.
    void setPoints(const QVector<double> &keys, const QVector<double> &values);
    // The points of a level-time curve where the record keeps them.
    void setRows(std::shared_ptr<const QLXLevelRows> rows);
    // Has the thinned graphs of `plot` that read a record's rows thinned
    // side by side whenever its layout is done, ahead of their drawing.
    static void thinTogether(QCustomPlot *plot);
    // What the plot is given to draw the points on a key axis that maps a
    // key to a pixel by `toPixel` and back by `toKey`: per pixel column as
    // the plot's own sampling groups them, the first, lowest, highest and
    // last point (four entries, repeated where they coincide, so the plot
    // samples them as it would all of them); a column of one point keeps
    // it. Every point, when the plot would not sample them.
    static QVector<QCPGraphData> thinned(const QVector<double> &keys, const QVector<double> &values,
                                         const std::function<double(double)> &toPixel,
                                         const std::function<double(double)> &toKey);

    int dataCount() const override { return int(m_rows ? m_rows->size() : m_keys.size()); }
    double dataMainKey(int index) const override { return keyAt(index); }
    double dataSortKey(int index) const override { return keyAt(index); }
    double dataMainValue(int index) const override { return valueAt(index); }
    QCPRange dataValueRange(int index) const override;
    QPointF dataPixelPosition(int index) const override;
    int findBegin(double sortKey, bool expandedRange = true) const override;
    int findEnd(double sortKey, bool expandedRange = true) const override;

protected:
    void draw(QCPPainter *painter) override;

private:
    // Thins for the key axis as it stands, unless done for it already.
    void thinForAxis();
    // Thinned for a key axis whose pixels `toPixel` and `toKey` map.
    QVector<QCPGraphData> thinnedPoints(const std::function<double(double)> &toPixel,
                                        const std::function<double(double)> &toKey) const;
    // Thinned for a few thousand columns over the points, which keeps their key and
    // value range: what the plot holds until it is drawn.
    void thinForWhole();
    QVector<QCPGraphData> everyPoint() const;
    double keyAt(int index) const;
    double valueAt(int index) const;

    QVector<double> m_keys;
    QVector<double> m_values;
    std::shared_ptr<const QLXLevelRows> m_rows; // instead of m_keys and m_values
    struct Mapping
    {
        double lower = 0, upper = 0;
        int left = 0, width = -1;
        bool operator==(const Mapping &) const = default;
    };
    Mapping m_thinnedFor;
    // The key axis's as it stands; none without axis.
    std::optional<Mapping> mapping() const;
};
