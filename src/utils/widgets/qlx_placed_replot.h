#pragma once
// A new plot is resized a few times while it is put in place, and each resize
// draws it whole again: with many lines, that is the longest part of showing
// it. Here it takes each size without drawing and draws once, when it is first
// painted; after that, resizes draw as usual.

class QCustomPlot;

namespace qlxplot {
void replotWhenPlaced(QCustomPlot *plot);
}
