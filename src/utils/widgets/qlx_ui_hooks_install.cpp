/*
 * Implements the UI seams with overlay panels and non-blocking Qt dialogs. installUiHooks sets up
 * the overlay, fills the hooks with lambdas that look the overlay up at the moment of use, and
 * hands over a QtFileDialogs. Its path-picking methods are coroutines that build a QFileDialog,
 * point it at the last folder for its kind, await runFileDialog and remember the new folder only
 * after a pick. The window may go while a dialog is open, so it is held weakly and a vanished
 * dialog reads as a cancel.
 */
#include "utils/widgets/qlx_ui_hooks_install.h"

#include "platform/app_paths.h"
#include "platform/signal_wait.h"
#include "platform/ui/qlx_overlay.h"
#include "platform/ui_hooks.h"
#include "utils/qlx_languages.h"
#include "utils/widgets/qlx_error_list_msg_widget.h"
#include "utils/widgets/qlx_modal_win_widget.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace {
// Runs a set-up dialog and gives the picked paths (none when cancelled). The
// dialog is read before it goes: with delete-on-close it would already be gone
// when the awaiting code resumes.
QCoro::Task<QStringList> runFileDialog(QFileDialog *dlg)
{
    // The dialog can be a child of the window and be destroyed with it during the wait; a plain
    // pointer would then dangle.
    QPointer<QFileDialog> guard(dlg);
    dlg->open();
    // A dialog may tell its end twice (a "replace?" answered, then closed);
    // the wait takes the first and hears nothing after it.
    const std::optional<int> result = co_await awaitSignal(dlg, &QFileDialog::finished);
    if (!guard || !result)
        co_return QStringList();
    const QStringList files = *result == QDialog::Accepted ? guard->selectedFiles() : QStringList();
    // No delete-on-close is set here, so without this each finished dialog would stay until its
    // parent went.
    guard->deleteLater();
    co_return files;
}

// Each kind of file opens where the user went last time for that kind; the
// first time, or when that folder is gone, in the user's documents, never in
// whatever folder the program happened to be started from.
void startInLastFolder(QFileDialog *dlg, const QString &kind)
{
    for (const QString &folder :
         {FileDialogs::lastFolder(kind), AppPaths::documentsDir(), QDir::homePath()}) {
        // The first candidate that is an existing folder wins. If none is, setDirectory is not
        // called and the dialog keeps Qt's own choice.
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
            dlg->setDirectory(folder);
            return;
        }
    }
}

class QtFileDialogs : public FileDialogs
{
public:
    explicit QtFileDialogs(QWidget *window) : m_window(window) {}

    QCoro::Task<QStringList> openFiles(QStringList extensions) override
    {
        QStringList patterns;
        for (const QString &e : extensions)
            patterns << QStringLiteral("*.") + e;
        // The key keeps the order of the list: {wav, csv} gives the filter "*.wav *.csv" and the
        // key "wav,csv", while {csv, wav} has a remembered folder of its own. An empty list sets
        // no filter and uses the empty key.
        const QString kind = extensions.join(QLatin1Char(','));
        auto *dlg = new QFileDialog(m_window);
        dlg->setFileMode(QFileDialog::ExistingFiles);
        dlg->setAcceptMode(QFileDialog::AcceptOpen);
        if (!patterns.isEmpty())
            dlg->setNameFilter(patterns.join(QLatin1Char(' ')));
        startInLastFolder(dlg, kind);
        const QStringList files = co_await runFileDialog(dlg);
        if (!files.isEmpty())
            rememberFolder(kind, QFileInfo(files.first()).absolutePath());
        co_return files;
    }

    // The extension only filters the list and names the remembered folder; it is not added to the
    // path returned. Saving "csv" shares its folder with openFiles({csv}), whose key is the same.
    // Cancelling gives an empty string.
    QCoro::Task<QString> saveFile(QString title, QString suggestedName, QString extension) override
    {
        auto *dlg = new QFileDialog(m_window, title);
        dlg->setFileMode(QFileDialog::AnyFile);
        dlg->setAcceptMode(QFileDialog::AcceptSave);
        // Its question would be about the name typed, not the one written.
        dlg->setOption(QFileDialog::DontConfirmOverwrite);
        if (!extension.isEmpty())
            dlg->setNameFilter(QStringLiteral("*.") + extension);
        startInLastFolder(dlg, extension);
        dlg->selectFile(suggestedName);
        const QStringList files = co_await runFileDialog(dlg);
        if (!files.isEmpty())
            rememberFolder(extension, QFileInfo(files.first()).absolutePath());
        co_return files.isEmpty() ? QString() : files.first();
    }

    QCoro::Task<Replace> askReplace(QString path) override
    {
        // With nowhere to ask, the answer is the one that overwrites nothing.
        if (!m_window)
            co_return Replace::cancel;
        auto *box =
            new QMessageBox(QMessageBox::Warning, QLXSettingsLanguage::translate(QStringLiteral("保存")),
                            QLXSettingsLanguage::translate(QStringLiteral("%1 已存在, 是否替换?"))
                                .arg(QFileInfo(path).fileName()),
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, m_window);
        box->setTextFormat(Qt::PlainText); // a name the user typed
        // The box frees itself, so the code after the wait uses only the answer and does not touch
        // the box.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->button(QMessageBox::Yes)->setText(QLXSettingsLanguage::translate(QStringLiteral("是")));
        box->button(QMessageBox::No)->setText(QLXSettingsLanguage::translate(QStringLiteral("否")));
        box->button(QMessageBox::Cancel)->setText(QLXSettingsLanguage::translate(QStringLiteral("取消")));
        // Enter on the fresh box picks No and Escape picks Cancel, so replacing takes a deliberate
        // choice of Yes.
        box->setDefaultButton(QMessageBox::No);
        box->setEscapeButton(QMessageBox::Cancel);
        box->open();
        // Gone unanswered (its window closed): nothing is replaced.
        const std::optional<int> answer = co_await awaitSignal(box, &QDialog::finished);
        // An empty optional equals no button code, so a box that vanished fails both tests and
        // ends as cancel.
        if (answer == QMessageBox::Yes)
            co_return Replace::replace;
        co_return answer == QMessageBox::No ? Replace::chooseAgain : Replace::cancel;
    }

    QCoro::Task<void> tell(QString text) override
    {
        if (!m_window) {
            co_await FileDialogs::tell(text);
            co_return;
        }
        auto *box =
            new QMessageBox(QMessageBox::Information, QLXSettingsLanguage::translate(QStringLiteral("保存")),
                            text, QMessageBox::Ok, m_window);
        box->setTextFormat(Qt::PlainText); // it may hold a name the user typed
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->button(QMessageBox::Ok)->setText(QLXSettingsLanguage::translate(QStringLiteral("确定")));
        box->open();
        co_await awaitSignal(box, &QDialog::finished);
    }

    QCoro::Task<QString> chooseFolder(QString title) override
    {
        const QString kind = QStringLiteral("folder");
        auto *dlg = new QFileDialog(m_window, title);
        dlg->setFileMode(QFileDialog::Directory);
        dlg->setOption(QFileDialog::ShowDirsOnly);
        startInLastFolder(dlg, kind);
        const QStringList files = co_await runFileDialog(dlg);
        // The pick is itself a folder, so it is remembered as it stands; absolutePath(), as used
        // for files, would give its parent.
        if (!files.isEmpty())
            rememberFolder(kind, files.first());
        co_return files.isEmpty() ? QString() : files.first();
    }

private:
    QPointer<QWidget> m_window;
};
} // namespace

void showImportErrorList(const std::vector<QLXErrorCode> &errors)
{
    QLXOverlay *overlay = QLXOverlay::of();
    if (!overlay)
        return;
    // The list is captured by copy, so the builder does not rely on the caller's reference still
    // being valid when it runs.
    overlay->openPanel(QStringLiteral("QLXErrorDialog"), [errors](QLXOverlay::Closer close) -> QWidget * {
        auto *body = new QLXErrorListMsgWidget(
            464, errors, QLXSettingsLanguage::translate(QStringLiteral("文件导入失败")));
        body->setFixedWidth(904);
        return new QLXModalWinWidget(512, 904, close, QStringLiteral("错误"), body);
    });
}

void installUiHooks(QWidget *window)
{
    QLXOverlay::install(window);
    auto &hooks = UiHooks::instance();
    hooks.toast = [](const QString &text, int durationMs) {
        if (QLXOverlay *o = QLXOverlay::of())
            o->showToast(text, durationMs);
    };
    hooks.lastingToast = [](const QString &text, int durationMs) {
        if (QLXOverlay *o = QLXOverlay::of())
            o->showLastingToast(text, durationMs);
    };
    hooks.errorList = [](const std::vector<std::pair<QString, QString>> &list) {
        std::vector<QLXErrorCode> errors;
        errors.reserve(list.size());
        for (const auto &e : list)
            errors.push_back({e.first, e.second});
        showImportErrorList(errors);
    };
    // With no overlay the result is a lambda that does nothing rather than an empty std::function,
    // which would throw when called; onCancel is then dropped uncalled.
    hooks.showLoading = [](std::function<void()> onCancel,
                           std::shared_ptr<const Observable<QString>> detail) -> std::function<void()> {
        if (QLXOverlay *o = QLXOverlay::of())
            return o->showLoading(QStringLiteral("正在加载..."), std::move(onCancel), std::move(detail));
        return [] {};
    };
    FileDialogs::install(std::make_unique<QtFileDialogs>(window));
}
