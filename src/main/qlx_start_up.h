#pragma once
// Start-up: the four long-lived services, in order, then the window.

#include "utils/qlx_languages.h" // localeFontFamily, which the text control uses too

#include <QCoro/QCoroTask>
#include <QLoggingCategory>
#include <QWidget>
#include <functional>
#include <memory>

class QMessageBox;

// The points of the start, in order: each service registered, the window
// built, shown, its first frame painted, the ready steps run.
enum class QLXStartStep { logger, config, data, report, window, shown, firstFrame, ready };

// The start-up steps a packaging check watches ("tarvik.startup.info=true").
Q_DECLARE_LOGGING_CATEGORY(lcStartUp)

// Registers QLXLoggerManager, QLXConfig, QLXData and QLXReportData, each
// after its factory has completed; `afterStep` follows each registration. A
// stop during the start (stopProgram) registers no further service.
QCoro::Task<void> initServices(std::function<void(QLXStartStep)> afterStep = {});

// Sizes, centres and shows the borderless window: 1920 x 1024, at least
// 1024 x 768, never larger than the screen's available area.
void setDesktopWindow(QWidget *window);
// Where that window goes on a screen with this available area.
QRect desktopWindowGeometry(const QRect &available);

// Registers the UI fonts and maps the two family names onto them.
void registerUiFonts();
// Applies the font family of the current language to the application.
void themeDarkData();

// Every way the program ends writes the live view configurations and every
// save still owed, and never a store that was not loaded yet. SIGTERM,
// SIGINT and SIGHUP end it as stopProgram does. Installed once per process.
void installExitSaves();

// Ends the program the way closing its window does (the exit save; a window
// that cannot save stays open and asks); a second call ends it at once,
// whatever is left unsaved (logged). Also before the window is shown: the
// start then goes no further.
void stopProgram();
bool isStopping();

// The box of a start on a data folder that another running program holds
// and that did not show its window: text and button in that locale's words.
std::unique_ptr<QMessageBox> alreadyRunningBox(const QString &localeName);

struct QLXStartHooks
{
    std::function<void(QLXStartStep)> afterStep; // tests stop the program there
    std::function<void(QWidget *)> started;      // once the window is shown
    // The box of a start on a data folder that another running program holds
    // and that did not show its window, once it is shown (tests read it and
    // press its button). It goes by itself when that program ends, and this
    // start then goes on, or when it shows its window after all.
    std::function<void(QMessageBox *box)> alreadyRunning;
};

// The program inside an existing application object: the claim on the data
// folder, services, window and event loop; gives the exit code. A second
// start on the same data folder brings the first one's window to the front
// and ends with 0; where that program does not show its window, the start
// says so and waits for it to end (then it runs) or for the user to give up
// (then it ends with 0).
int runProgram(const QLXStartHooks &hooks = {});

// The whole program, application object included. `started` (benchmarks that
// time the program) follows once the window exists.
int runApplication(int argc, char **argv, const std::function<void(QWidget *)> &started = {});
