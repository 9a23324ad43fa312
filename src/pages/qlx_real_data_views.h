#pragma once
// The real data view of each measuring app, as the live workspace shows it
// below its title bar.

#include "utils/qlx_app_type.h"

#include <QWidget>

class QLXDevice;

// A new view of `app` over the meter's live data; the caller owns it.
QWidget *createRealDataView(QLXDevice *device, QLXAppType app);
