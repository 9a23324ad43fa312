// Tarvik: desktop application for networked sound level meters.
#include "main/qlx_my_app.h"
#include "main/qlx_start_up.h"

#include <QApplication>
#include <QCoro/QCoroTask>

namespace {
QCoro::Task<void> start(MyApp *app)
{
    co_await initServices();
    QWidget *window = app->build();
    setDesktopWindow(window);
}
} // namespace

int main(int argc, char **argv)
{
    QApplication::setOrganizationName(QStringLiteral("MORVANE"));
    QApplication::setApplicationName(QStringLiteral("Tarvik"));
    QApplication qapp(argc, argv);
    registerUiFonts();
    installExitSaves();
    MyApp app;
    start(&app);
    const int rc = qapp.exec();
    delete app.window();
    return rc;
}
