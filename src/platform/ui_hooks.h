#pragma once
// Seams through which model and network code reach the screen without
// linking any widget code: the UI installs the real ones at start-up, tests
// install recording fakes.

#include "platform/observable.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct UiHooks
{
    // A short text toast; text already translated.
    std::function<void(const QString &text, int durationMs)> toast;
    // A failure the user must have time to read: it stays until closed or
    // for the duration, beside any short toast. Without it, `toast` shows it.
    std::function<void(const QString &text, int durationMs)> lastingToast;
    // The list of files that failed (name, message), as a modal panel.
    std::function<void(const std::vector<std::pair<QString, QString>> &errors)> errorList;
    // Loading indicator; returns the function that closes it. With
    // `onCancel` the user may give up the wait: the indicator then closes
    // and `onCancel` runs. With `detail`, a line under its text follows that
    // text (already translated), such as how much has come so far.
    std::function<std::function<void()>(std::function<void()> onCancel,
                                        std::shared_ptr<const Observable<QString>> detail)>
        showLoading;

    static UiHooks &instance();
};

// Native file dialogs, replaceable in tests.
class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    // Several files filtered by extensions (without dots); empty when cancelled.
    virtual QCoro::Task<QStringList> openFiles(QStringList extensions) = 0;
    // One file; "" when cancelled. It asks nothing about a file that exists:
    // what is written may be another name (an extension added), so the
    // caller asks about that one (askReplace).
    virtual QCoro::Task<QString> saveFile(QString title, QString suggestedName, QString extension) = 0;
    enum class Replace { replace, chooseAgain, cancel };
    // "<file name> exists: replace it?", answered "是", "否" (back to the
    // save dialog) or "取消". Without a window to ask in: cancel, so nothing
    // is written over.
    virtual QCoro::Task<Replace> askReplace(QString path);
    // Tells why a name was not taken, or what was made of it, and waits
    // until the user has read it (text already translated). Without a
    // window to tell in: a toast.
    virtual QCoro::Task<void> tell(QString text);
    // A folder; "" when cancelled.
    virtual QCoro::Task<QString> chooseFolder(QString title) = 0;

    static FileDialogs *instance();
    static void install(std::unique_ptr<FileDialogs> dialogs);

    // The folder last used for a kind of file (an extension such as "png",
    // several joined by ",", or "folder" for a folder choice), kept in the
    // application's settings; "" before the first use.
    static QString lastFolder(const QString &kind);
    static void rememberFolder(const QString &kind, const QString &folder);
};
