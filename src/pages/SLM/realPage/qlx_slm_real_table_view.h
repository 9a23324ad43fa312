#pragma once
// The stored-record table of the SLM, FFT and octave real data views: the
// records of the SLM data object's page with their six overall levels.

#include "pages/common/qlx_real_table_view.h"

class QLXSlmRealTableView : public QLXRealTableView
{
    Q_OBJECT
public:
    explicit QLXSlmRealTableView(QLXDevice *device, QWidget *parent = nullptr);
};
