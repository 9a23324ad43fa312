#pragma once
// The stored-record table of the statistics real data view: the statistics
// records with their percentile levels and exposure; page and total are the
// SLM data object's, as for every app.

#include "pages/common/qlx_real_table_view.h"

class QLXStatisticsRealTableView : public QLXRealTableView
{
    Q_OBJECT
public:
    explicit QLXStatisticsRealTableView(QLXDevice *device, QWidget *parent = nullptr);
};
