#pragma once
// Start-up: the four long-lived services, in order, then the window.

#include <QCoro/QCoroTask>
#include <QLoggingCategory>
#include <QWidget>
#include <functional>

// The start-up steps a packaging check watches ("tarvik.startup.info=true").
Q_DECLARE_LOGGING_CATEGORY(lcStartUp)

// Registers QLXLoggerManager, QLXConfig, QLXData and QLXReportData, each
// after its factory has completed.
QCoro::Task<void> initServices();

// Sizes, centres and shows the borderless window: 1920 x 1024, at least
// 1024 x 768, never larger than the screen's available area.
void setDesktopWindow(QWidget *window);
// Where that window goes on a screen with this available area.
QRect desktopWindowGeometry(const QRect &available);

// Registers the UI fonts and maps the two family names onto them.
void registerUiFonts();
// "AtHaussAero" when the saved language is English, else "OPPOSans".
QString localeFontFamily();
// Applies the font family of the current language to the application.
void themeDarkData();

// Every way the program ends writes the live view configurations and any
// settings save still waiting.
void installExitSaves();

// The whole program: application, services, window and event loop; gives
// the exit code. `started` (benchmarks that time the program) follows once
// the window exists.
int runApplication(int argc, char **argv, const std::function<void(QWidget *)> &started = {});
