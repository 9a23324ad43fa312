#include "pages/qlx_real_data_views.h"

#include "pages/statistic/realPage/qlx_statistics_real_data_view.h"

QWidget *createRealDataView(QLXDevice *device, QLXAppType app)
{
    // One line per app; an app without its view yet gets an empty area.
    switch (app) {
    case QLXAppType::slm:
        return new QWidget();
    case QLXAppType::statistic:
        return new QLXStatisticsRealDataView(device);
    case QLXAppType::oct1:
    case QLXAppType::oct3:
        return new QWidget();
    case QLXAppType::fft:
        return new QWidget();
    }
    return new QWidget();
}
