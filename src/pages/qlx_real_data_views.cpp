#include "pages/qlx_real_data_views.h"

#include "pages/SLM/realPage/qlx_slm_real_data_view.h"
#include "pages/fft/realPage/qlx_fft_real_data_view.h"
#include "pages/octave/realPage/qlx_oct_real_data_view.h"

QWidget *createRealDataView([[maybe_unused]] QLXDevice *device, QLXAppType app)
{
    // One line per app; an app without its view yet gets an empty area.
    switch (app) {
    case QLXAppType::slm:
        return new QLXSlmRealDataView(device);
    case QLXAppType::statistic:
        return new QWidget();
    case QLXAppType::oct1:
    case QLXAppType::oct3:
        return new QLXOctRealDataView(device);
    case QLXAppType::fft:
        return new QLXFFTRealDataView(device);
    }
    return new QWidget();
}
