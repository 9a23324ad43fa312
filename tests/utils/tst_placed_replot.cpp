// A new plot takes the sizes of its placing without drawing, and draws once
// when first painted.

#include "utils/widgets/qlx_placed_replot.h"
#include "utils/widgets/qlx_qcustomplot.h"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

class TstPlacedReplot : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void drawsOnceAtTheSizeItIsPaintedAt();
};

void TstPlacedReplot::drawsOnceAtTheSizeItIsPaintedAt()
{
    // Put in a window on screen, as a chart is.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *plot = new QCustomPlot;
    plot->addGraph()->setData({0, 1, 2}, {1, 3, 2});
    qlxplot::replotWhenPlaced(plot);
    QSignalSpy drawn(plot, &QCustomPlot::afterReplot);
    plot->resize(200, 100);
    layout->addWidget(plot);
    plot->show();
    window.resize(520, 330); // placed again before its first paint
    QTRY_COMPARE(drawn.count(), 1);
    QTest::qWait(50);
    QCOMPARE(drawn.count(), 1);
    QCOMPARE(plot->viewport(), plot->rect());
    QCOMPARE(plot->axisRect()->outerRect().width(), plot->width());

    // Once placed, a resize draws as a plot's own does.
    window.resize(600, 340);
    QTRY_COMPARE(drawn.count(), 2);
    QCOMPARE(plot->viewport(), plot->rect());
}

QTEST_MAIN(TstPlacedReplot)
#include "tst_placed_replot.moc"
