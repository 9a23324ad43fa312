#include "main/qlx_start_up.h"

#include "cfg/qlx_config.h"
#include "data/qlx_data.h"
#include "main/qlx_my_app.h"
#include "platform/app_paths.h"
#include "platform/registry.h"
#include "report/qlx_report_data.h"
#include "utils/qlx_logger.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QSessionManager>
#include <QSocketNotifier>
#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif
#include <algorithm>

Q_LOGGING_CATEGORY(lcStartUp, "tarvik.startup", QtWarningMsg)

QCoro::Task<void> initServices()
{
    {
        auto logger = std::make_unique<QLXLoggerManager>();
        co_await logger->initLogger();
        Registry::put(std::move(logger));
    }
    {
        auto config = std::make_unique<QLXConfig>();
        co_await config->initConfig();
        Registry::put(std::move(config));
    }
    {
        auto data = std::make_unique<QLXData>();
        co_await data->initConfig();
        Registry::put(std::move(data));
    }
    {
        auto report = std::make_unique<QLXReportData>();
        co_await report->initConfig();
        Registry::put(std::move(report));
    }
}

QRect desktopWindowGeometry(const QRect &available)
{
    const QSize wanted(1920, 1024);
    const QSize minimum(1024, 768);
    // On a smaller screen fit its area, so the title bar stays reachable.
    const QSize size = wanted.boundedTo(available.size()).expandedTo(minimum);
    QPoint topLeft = available.center() - QPoint(size.width() / 2, size.height() / 2) + QPoint(1, 1);
    // Never above or left of the area: the title bar must stay on screen.
    topLeft.setX(std::max(topLeft.x(), available.left()));
    topLeft.setY(std::max(topLeft.y(), available.top()));
    return QRect(topLeft, size);
}

void setDesktopWindow(QWidget *window)
{
    window->setMinimumSize(1024, 768);
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1024);
    const QRect geometry = desktopWindowGeometry(area);
    window->resize(geometry.size());
    window->move(geometry.topLeft());
    window->show();
}

namespace {
QString g_cjkFamily;
QString g_latinFamily;
} // namespace

void registerUiFonts()
{
    qCInfo(lcAssets, "assets from %s", qPrintable(AppPaths::assetsDir()));
    auto add = [](const QString &file) {
        const QString path = AppPaths::asset(file);
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (families.isEmpty()) {
            qlxlog::error(QStringLiteral("font %1 not loaded").arg(file));
            qCWarning(lcAssets, "font %s not loaded", qPrintable(path));
        } else {
            qCInfo(lcAssets, "font %s: %s", qPrintable(path), qPrintable(families.first()));
        }
        return families.value(0);
    };
    g_cjkFamily = add(QStringLiteral("fonts/ui_cjk.ttc"));
    g_latinFamily = add(QStringLiteral("fonts/ui_latin.ttf"));
    if (!g_cjkFamily.isEmpty())
        QFont::insertSubstitution(QStringLiteral("OPPOSans"), g_cjkFamily);
    // Latin text in the Latin face, Chinese that slips into English texts in the CJK face.
    QStringList latin;
    if (!g_latinFamily.isEmpty())
        latin << g_latinFamily;
    if (!g_cjkFamily.isEmpty())
        latin << g_cjkFamily;
    if (!latin.isEmpty())
        QFont::insertSubstitutions(QStringLiteral("AtHaussAero"), latin);
}

QString localeFontFamily()
{
    auto *config = Registry::find<QLXConfig>();
    const int language = config && config->usrConfig ? config->usrConfig->language.value() : 0;
    return language > 0 ? QStringLiteral("AtHaussAero") : QStringLiteral("OPPOSans");
}

void themeDarkData()
{
    QFont font(localeFontFamily());
    font.setPixelSize(14);
    QApplication::setFont(font);
}

#ifdef Q_OS_UNIX
namespace {
int g_signalPipe[2] = {-1, -1};
void onTerminateSignal(int)
{
    const char c = 1;
    [[maybe_unused]] auto n = ::write(g_signalPipe[0], &c, 1);
}
// SIGTERM (a logout, a service manager) and SIGINT end the program through
// the event loop, so the exit saves run.
void installTerminateHandlers()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [notifier] {
        notifier->setEnabled(false);
        char c;
        [[maybe_unused]] auto n = ::read(g_signalPipe[1], &c, 1);
        QCoreApplication::quit();
    });
    struct sigaction sa = {};
    sa.sa_handler = onTerminateSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}
} // namespace
#endif

void installExitSaves()
{
#ifdef Q_OS_UNIX
    installTerminateHandlers();
#endif
    auto save = [] {
        if (auto *config = QLXConfig::to())
            config->saveBeforeExit();
    };
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, save);
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [save](QSessionManager &) { save(); });
}

namespace {
QCoro::Task<void> start(MyApp *app, std::function<void(QWidget *)> started)
{
    co_await initServices();
    QWidget *window = app->build();
    setDesktopWindow(window);
    if (started)
        started(window);
}
} // namespace

int runApplication(int argc, char **argv, const std::function<void(QWidget *)> &started)
{
    QApplication::setOrganizationName(QStringLiteral("MORVANE"));
    QApplication::setApplicationName(QStringLiteral("Tarvik"));
    QApplication qapp(argc, argv);
    // The desktop entry's name, so the desktop matches the window to its entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(TARVIK_APP_ID));
    QApplication::setWindowIcon(QIcon(AppPaths::asset(QStringLiteral("icons/tarvik.svg"))));
    registerUiFonts();
    installExitSaves();
    MyApp app;
    start(&app, started);
    const int rc = qapp.exec();
    delete app.window();
    return rc;
}
