#pragma once
// The root of the user interface: locale, translations, lazy controllers and
// the borderless window that holds the one screen.

#include "cfg/qlx_store_guard.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTranslator>
#include <QWidget>
#include <memory>
#include <vector>

class QLXHomePage;

class AllControllerBinding
{
public:
    // Registers the factories of QLXDataController and QLXNetworkController;
    // neither is created until something looks it up.
    static void dependencies();
};

// The native window: frameless, holds the home page, reports its first
// painted frame and saves before it closes. When a file cannot be written it
// stays open and asks: try again, or close without saving.
class QLXAppWindow : public QWidget
{
    Q_OBJECT
public:
    explicit QLXAppWindow(QWidget *parent = nullptr);
    ~QLXAppWindow() override;
    QLXHomePage *homePage() const { return m_home; }
    // The user chose to close without saving what could not be saved.
    bool leavesUnsaved() const { return m_leaveUnsaved; }

    static QString unsavedDialogTitle() { return QStringLiteral("保存失败"); }

Q_SIGNALS:
    void firstFramePainted(); // before the ready steps run
    void readyStepsDone();

protected:
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    static void finishWrites();
    QCoro::Task<void> askAboutUnsaved(std::vector<QLXSaveFailure> failures);

    bool m_painted = false;
    bool m_asking = false;
    bool m_leaveUnsaved = false;
    QLXHomePage *m_home = nullptr;
};

class MyApp
{
public:
    MyApp();
    ~MyApp();
    // Builds the root: locales, translation tables, binding, the window.
    QWidget *build();
    QWidget *window() const { return m_window; }

private:
    void applyQtTranslations();
    QObject m_watchers; // context of the watchers, which go with the root
    QPointer<QWidget> m_window;
    std::unique_ptr<QTranslator> m_qtTranslator;
};
