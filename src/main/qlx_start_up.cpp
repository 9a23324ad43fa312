#include "main/qlx_start_up.h"

#include "cfg/qlx_config.h"
#include "cfg/qlx_local_file.h"
#include "cfg/qlx_stored_json.h"
#include "data/qlx_data.h"
#include "main/qlx_my_app.h"
#include "main/qlx_single_instance.h"
#include "platform/app_paths.h"
#include "platform/file_io.h"
#include "platform/registry.h"
#include "report/qlx_report_data.h"
#include "utils/qlx_functions.h"
#include "utils/qlx_languages.h"
#include "utils/qlx_logger.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>
#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif
#include <algorithm>

Q_LOGGING_CATEGORY(lcStartUp, "tarvik.startup", QtWarningMsg)

namespace {
int g_stops = 0;
// The guard of the data folder this program serves; null before it serves.
QLXSingleInstance *g_instance = nullptr;

void tellClosing(bool closing)
{
    if (g_instance)
        g_instance->setClosing(closing);
}

QLXAppWindow *appWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<QLXAppWindow *>(w))
            return window;
    return nullptr;
}
} // namespace

bool isStopping()
{
    return g_stops > 0;
}

void stopProgram()
{
    ++g_stops;
    // Said before the exit save, which may take a while.
    tellClosing(true);
    QLXAppWindow *window = appWindow();
    // The first stop ends the program as the window's own close does: with
    // the exit save, and the window stays to ask when a file cannot be
    // written. A second stop ends it whatever is left.
    if (g_stops == 1 && window && window->isVisible() && !window->close()) {
        tellClosing(false); // it stays to ask: a later start shows it
        return;
    }
    // quit() would ask the window to close again, and a window that cannot
    // save says no: exit() ends the loop without asking.
    if (g_stops > 1 && window && window->isVisible())
        qlxlog::error(QStringLiteral("stopped again: ending with what could not be saved left unsaved"));
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

QCoro::Task<void> initServices(std::function<void(QLXStartStep)> afterStep)
{
    auto step = [&afterStep](QLXStartStep s) {
        if (afterStep)
            afterStep(s);
        return !isStopping();
    };
    {
        auto logger = std::make_unique<QLXLoggerManager>();
        co_await logger->initLogger();
        Registry::put(std::move(logger));
    }
    if (!step(QLXStartStep::logger))
        co_return;
    {
        auto config = std::make_unique<QLXConfig>();
        co_await config->initConfig();
        Registry::put(std::move(config));
    }
    if (!step(QLXStartStep::config))
        co_return;
    {
        auto data = std::make_unique<QLXData>();
        co_await data->initConfig();
        Registry::put(std::move(data));
    }
    if (!step(QLXStartStep::data))
        co_return;
    {
        auto report = std::make_unique<QLXReportData>();
        co_await report->initConfig();
        Registry::put(std::move(report));
    }
    step(QLXStartStep::report);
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
    static bool registered = false;
    if (registered)
        return;
    registered = true;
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
    // The report's font, which draws Chinese and Latin alike.
    g_cjkFamily = add(QStringLiteral("fonts/msyh.ttf"));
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
    // Said here: the program's own thread may be busy for a while yet.
    QLXSingleInstance::setClosingBySignal();
    const char c = 1;
    [[maybe_unused]] auto n = ::write(g_signalPipe[0], &c, 1);
}
// SIGTERM (a logout, a service manager), SIGINT and SIGHUP (a closed
// terminal) end the program through the event loop, the way the window's
// close does, so the exit saves run.
void installTerminateHandlers()
{
    if (g_signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char c;
        [[maybe_unused]] auto n = ::read(g_signalPipe[1], &c, 1);
        stopProgram();
    });
    struct sigaction sa = {};
    sa.sa_handler = onTerminateSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}
} // namespace
#endif

void installExitSaves()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
#ifdef Q_OS_UNIX
    installTerminateHandlers();
#endif
    auto save = [] {
        // The user chose to close without saving what could not be saved.
        if (QLXAppWindow *window = appWindow(); window && window->leavesUnsaved())
            return;
        if (auto *config = QLXConfig::to())
            for (const QLXSaveFailure &f : config->saveBeforeExit())
                qlxlog::error(QStringLiteral("exit: %1 not saved: %2").arg(f.path, f.error.text));
    };
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, save);
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [save](QSessionManager &) { save(); });
}

namespace {
// A later start is told the program is on its way out from the moment its
// window begins to close (the exit save may take a while), and is shown the
// window again when the close is refused (the window stays to ask).
class ClosingWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close) {
            tellClosing(true);
            auto *window = static_cast<QWidget *>(watched);
            QTimer::singleShot(0, window, [window] { tellClosing(!window->isVisible()); });
        }
        return false;
    }
};

QCoro::Task<void> start(MyApp *app, QLXStartHooks hooks)
{
    co_await initServices(hooks.afterStep);
    if (isStopping())
        co_return;
    QWidget *window = app->build();
    window->installEventFilter(new ClosingWatch(window));
    if (hooks.afterStep)
        hooks.afterStep(QLXStartStep::window);
    if (isStopping())
        co_return;
    if (auto *appWindow = qobject_cast<QLXAppWindow *>(window)) {
        QObject::connect(appWindow, &QLXAppWindow::firstFramePainted, appWindow, [step = hooks.afterStep] {
            if (step)
                step(QLXStartStep::firstFrame);
        });
        QObject::connect(appWindow, &QLXAppWindow::readyStepsDone, appWindow, [step = hooks.afterStep] {
            if (step)
                step(QLXStartStep::ready);
        });
    }
    setDesktopWindow(window);
    if (hooks.afterStep)
        hooks.afterStep(QLXStartStep::shown);
    if (hooks.started && !isStopping())
        hooks.started(window);
}

// The UI language saved in the settings, read without the settings service.
QString savedLocale()
{
    const auto bytes = FileIo::readFile(QLXLocalFile::get(QLXUsrConfig::fileName()).path());
    const ojson j = bytes ? qlxjson::parseStored(*bytes) : ojson();
    // Read as the settings read it: a bad key of another kind costs nothing here.
    return qlxLanguageLocaleName(qlxLanguageFromIndex(QLXUsrConfig::readValues(j).language));
}

QString localeText(const QString &localeName, const QString &key)
{
    return QLXLanguages().keys().value(localeName).value(key, key);
}

} // namespace

std::unique_ptr<QMessageBox> alreadyRunningBox(const QString &localeName)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Information, QStringLiteral("Tarvik"),
                                             localeText(localeName, QStringLiteral("程序已在运行")));
    box->setTextFormat(Qt::PlainText);
    // The start waits behind the box; it says so, and that OK ends the wait.
    box->setInformativeText(
        localeText(localeName, QStringLiteral("它结束后，本次启动会自动打开窗口。点击“确定”则不再等待。")));
    box->addButton(localeText(localeName, QStringLiteral("确定")), QMessageBox::AcceptRole);
    return box;
}

int runProgram(const QLXStartHooks &hooks)
{
    // One writer per data folder: a second start shows the first one's window.
    const QString folder = AppPaths::appDataDir();
    QLXSingleInstance instance(folder);
    QObject::connect(&instance, &QLXSingleInstance::raiseRequested, &instance, [] {
        qCInfo(lcStartUp, "a later start asks for the window");
        QLXAppWindow *window = appWindow();
        if (!window) // still starting: it shows itself
            return;
        if (window->isMinimized())
            window->showNormal();
        window->raise();
        window->activateWindow();
    });
    QLXStoreGuard::setWritesStopped(false);
    QObject::connect(&instance, &QLXSingleInstance::folderTaken, &instance, [] {
        qCInfo(lcStartUp, "another program holds the data folder now: nothing is saved here");
        QLXStoreGuard::setWritesStopped(true);
        QLXFunctions::showToast(QLXReportData::getTranslateStr(QStringLiteral(
                                    "另一个程序副本现在占用数据文件夹，此处所做的更改不会保存")),
                                30000);
    });
    // Shown while the holder neither shows its window nor ends; this start
    // goes on trying the folder behind it, and the box goes when the holder does.
    std::unique_ptr<QMessageBox> box;
    const auto tell = [&] {
        qCInfo(lcStartUp, "the data folder is held by a program that does not show its window");
        box = alreadyRunningBox(savedLocale());
        QObject::connect(box.get(), &QDialog::finished, &instance, &QLXSingleInstance::giveUp);
        box->show();
        if (hooks.alreadyRunning)
            hooks.alreadyRunning(box.get());
    };
    const QLXSingleInstance::Outcome outcome = QCoro::waitFor(instance.take(tell));
    const bool told = box != nullptr;
    box.reset();
    switch (outcome) {
    case QLXSingleInstance::Outcome::serving:
        if (told)
            qCInfo(lcStartUp, "the program that held the data folder has ended: this start goes on");
        break;
    case QLXSingleInstance::Outcome::raised:
        qCInfo(lcStartUp, "the program that holds the data folder shows its window");
        return 0;
    case QLXSingleInstance::Outcome::unreachable:
        qCInfo(lcStartUp, "the user no longer waits for the program that holds the data folder");
        return 0;
    }
    g_instance = &instance;
    QLXStoreGuard::setFolderCheck([&instance] { return instance.folderIsStillOurs(); });

    g_stops = 0;
    registerUiFonts();
    installExitSaves();
    MyApp app;
    start(&app, hooks);
    const int rc = QCoreApplication::exec();
    delete app.window();
    g_stops = 0;
    g_instance = nullptr;
    QLXStoreGuard::setFolderCheck(nullptr);
    QLXStoreGuard::setWritesStopped(false);
    return rc;
}

int runApplication(int argc, char **argv, const std::function<void(QWidget *)> &started)
{
    QApplication::setOrganizationName(QStringLiteral("MORVANE"));
    QApplication::setApplicationName(QStringLiteral("Tarvik"));
    QApplication qapp(argc, argv);
    // The desktop entry's name, so the desktop matches the window to its entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(TARVIK_APP_ID));
    QApplication::setWindowIcon(QIcon(AppPaths::asset(QStringLiteral("icons/tarvik.svg"))));
    QLXStartHooks hooks;
    hooks.started = started;
    return runProgram(hooks);
}
