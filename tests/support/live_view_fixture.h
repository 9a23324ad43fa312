#pragma once
// A live view under test: the meter server fixture with the configuration
// service, a server that answers an empty record list, the shell parts
// installed and a 1400 x 900 window whose column shows the view.

#include "../utils/kit_test_util.h"
#include "main/qlx_shell_wiring.h"
#include "pages/qlx_real_chart_container.h"
#include "pages/qlx_shell_parts.h"
#include "support/meter_server_fixture.h"
#include "utils/qlx_app_type.h"

#include <QVBoxLayout>
#include <optional>

struct LiveViewFixture : MeterServerFixture
{
    std::unique_ptr<KitWindow> kw;

    // False when the server cannot listen; `app` is the meter's app from the start.
    bool openLiveView(std::optional<QLXAppType> app = std::nullopt)
    {
        if (!startServer(true))
            return false;
        server->setRoute("GET", "Q7400/api/data/v1/historylist",
                         TestHttpResponse::json(R"({"result":0,"data":{"total":0,"list":[]}})"));
        installShellParts();
        makeMeter();
        if (app)
            meter->appType.set(*app);
        kw = std::make_unique<KitWindow>(QSize(1400, 900));
        new QVBoxLayout(kw->window.get());
        return true;
    }

    void closeLiveView()
    {
        kw.reset();
        stopServer();
        QLXShellParts::reset();
        QLXRealChartContainer::chartViews() = {};
        env.reset();
    }

    // Puts `w` in the window's column, shown under the overlay.
    template <class W> W *show(W *w)
    {
        kw->window->layout()->addWidget(w);
        w->show();
        kw->overlay->raise();
        return w;
    }
};
