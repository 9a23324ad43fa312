#include "main/qlx_my_app.h"

#include "cfg/qlx_config.h"
#include "data/qlx_data_controller.h"
#include "main/qlx_shell_wiring.h"
#include "main/qlx_start_up.h"
#include "network_device/qlx_network_controller.h"
#include "pages/qlx_home_page.h"
#include "platform/registry.h"
#include "platform/ui/qlx_assets.h"
#include "platform/ui/qlx_ui_hooks_install.h"
#include "utils/qlx_languages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLibraryInfo>
#include <QTimer>
#include <QVBoxLayout>

void AllControllerBinding::dependencies()
{
    Registry::lazyPut<QLXDataController>([] { return std::make_unique<QLXDataController>(); });
    Registry::lazyPut<QLXNetworkController>([] { return std::make_unique<QLXNetworkController>(); });
}

QLXAppWindow::QLXAppWindow(QWidget *parent) : QWidget(parent)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Tarvik"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_home = new QLXHomePage(this);
    layout->addWidget(m_home);
}

bool QLXAppWindow::event(QEvent *e)
{
    const bool r = QWidget::event(e);
    if (e->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        // Once the whole frame, children included, is drawn.
        QTimer::singleShot(0, this, [this] {
            qCInfo(lcStartUp, "window shown at %dx%d with %lld pictures", width(), height(),
                   qlonglong(QLXAssets::drawnCount()));
        });
        // Ready steps run after the frame, not inside its paint.
        QTimer::singleShot(0, [] { Registry::firstFrameDrawn(); });
    }
    return r;
}

void QLXAppWindow::closeEvent(QCloseEvent *e)
{
    if (auto *config = QLXConfig::to())
        config->saveBeforeExit();
    QWidget::closeEvent(e);
}

MyApp::MyApp() = default;
MyApp::~MyApp() = default;

QWidget *MyApp::build()
{
    Registry::locale().set(QStringLiteral("zh_CN"));
    Registry::setFallbackLocale(QStringLiteral("en_US"));
    Registry::setTranslations(QLXLanguages().keys());
    AllControllerBinding::dependencies();

    themeDarkData();
    applyQtTranslations();
    ever(Registry::locale(), qApp, [this] {
        themeDarkData();
        // Qt tells only widgets without a font of their own about the new
        // family; the texts of the kit set theirs, so tell every widget.
        QEvent fontChange(QEvent::ApplicationFontChange);
        for (QWidget *w : QApplication::allWidgets())
            QApplication::sendEvent(w, &fontChange);
        applyQtTranslations();
    });

    installShellParts();
    m_window = new QLXAppWindow();
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    // Toasts, dialogs and pop-ups live in the overlay over this window.
    installUiHooks(m_window);
    return m_window;
}

void MyApp::applyQtTranslations()
{
    // Qt's own dialog texts in the UI language.
    if (m_qtTranslator) {
        QCoreApplication::removeTranslator(m_qtTranslator.get());
        m_qtTranslator.reset();
    }
    if (Registry::locale().value() != QStringLiteral("zh_CN"))
        return;
    auto t = std::make_unique<QTranslator>();
    if (t->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(t.get());
        m_qtTranslator = std::move(t);
    }
}
