#include "main/qlx_my_app.h"

#include "cfg/qlx_config.h"
#include "data/qlx_data_controller.h"
#include "main/qlx_shell_wiring.h"
#include "main/qlx_start_up.h"
#include "network_device/qlx_network_controller.h"
#include "pages/common/qlx_history_report_export.h"
#include "pages/qlx_home_page.h"
#include "platform/background_writer.h"
#include "platform/registry.h"
#include "platform/ui/qlx_assets.h"
#include "platform/ui/qlx_overlay.h"
#include "utils/custom_toast/qlx_toast_util.h"
#include "utils/qlx_functions.h"
#include "utils/qlx_languages.h"
#include "utils/widgets/qlx_text.h"
#include "utils/widgets/qlx_ui_hooks_install.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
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
        QTimer::singleShot(0, this, [this] {
            Q_EMIT firstFramePainted();
            if (isStopping()) // nothing more is loaded for a program on its way out
                return;
            Registry::firstFrameDrawn();
            Q_EMIT readyStepsDone();
        });
    }
    return r;
}

QLXAppWindow::~QLXAppWindow()
{
    // An end without a close (a second stop): the pages still hold their
    // exports here, and the program is still there to write them.
    finishWrites();
}

void QLXAppWindow::finishWrites()
{
    // A report, picture or chart data being written is waited for, and an
    // export whose panel is open writes what it captured: the program does
    // not end with a file half-way or a report dropped.
    QLXHistoryReportExport::finishOpenExports();
    BackgroundWriter::instance().waitForAll();
}

void QLXAppWindow::closeEvent(QCloseEvent *e)
{
    finishWrites();
    auto *config = QLXConfig::to();
    const auto failures =
        config && !m_leaveUnsaved ? config->saveBeforeExit() : std::vector<QLXSaveFailure>();
    // Told on the window while it is still there to show it.
    if (failures.empty() || !isVisible() || !QLXOverlay::of(this)) {
        QWidget::closeEvent(e);
        return;
    }
    e->ignore();
    askAboutUnsaved(failures);
}

namespace {
QWidget *unsavedMessage(const std::vector<QLXSaveFailure> &failures)
{
    QStringList lines;
    for (const QLXSaveFailure &f : failures)
        lines << QLXFunctions::saveErrorText(f.path, f.error);
    lines << trKey(QStringLiteral("请重试，或不保存并关闭：未能保存的更改将会丢失"));
    auto *holder = new QWidget();
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    auto *text = new QLXText(lines.join(QLatin1Char('\n')), QLXText::textStyle16w400(Qt::black),
                             Qt::AlignLeft | Qt::AlignVCenter);
    text->setObjectName(QStringLiteral("unsavedMessage"));
    text->setWordWrap(true);
    text->setFixedWidth(420);
    row->addWidget(text, 0, Qt::AlignCenter);
    return holder;
}
} // namespace

QCoro::Task<void> QLXAppWindow::askAboutUnsaved(std::vector<QLXSaveFailure> failures)
{
    if (m_asking) // a second close while the question is open
        co_return;
    m_asking = true;
    QPointer<QLXAppWindow> self(this);
    const std::optional<bool> retry =
        co_await QLXToastUtil::askChoice(unsavedMessage(failures), QStringLiteral("重试"),
                                         QStringLiteral("不保存并关闭"), unsavedDialogTitle(), 360);
    if (!self)
        co_return;
    m_asking = false;
    // The close icon: the window stays open and the saves stay owed.
    if (!retry)
        co_return;
    m_leaveUnsaved = !*retry;
    // Once the dialog is gone; a retry saves again, and asks again when it
    // fails again.
    QTimer::singleShot(0, this, [this] { close(); });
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
    ever(Registry::locale(), &m_watchers, [this] {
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
