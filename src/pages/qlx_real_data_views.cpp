#include "pages/qlx_real_data_views.h"

#include "pages/SLM/realPage/qlx_slm_real_data_view.h"
#include "pages/fft/realPage/qlx_fft_real_data_view.h"
#include "pages/octave/realPage/qlx_oct_real_data_view.h"
#include "pages/statistic/realPage/qlx_statistics_real_data_view.h"

QWidget *createRealDataView(QLXDevice *device, QLXAppType app)
{
    // One view per measuring app.
    switch (app) {
    case QLXAppType::slm:
        return new QLXSlmRealDataView(device);
    case QLXAppType::statistic:
        return new QLXStatisticsRealDataView(device);
    case QLXAppType::oct1:
    case QLXAppType::oct3:
        return new QLXOctRealDataView(device);
    case QLXAppType::fft:
        return new QLXFFTRealDataView(device);
    }
    return new QWidget();
}
