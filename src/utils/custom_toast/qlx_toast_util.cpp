/*
 * Opens the confirmation dialog and the loading layer on the current overlay, and lets a coroutine
 * wait for the dialog's answer. Every dialog goes through openConfirm, which wraps the content in
 * a body with two buttons. askConfirm builds on askChoice, which shares an Answer with the
 * dialog's handlers and sleeps until one of them fills it. Without an overlay nothing is shown and
 * the calls still return.
 */
#include "utils/custom_toast/qlx_toast_util.h"

#include "platform/observable.h"
#include "platform/signal_wait.h"
#include "platform/ui/qlx_overlay.h"
#include "utils/button/qlx_elevated_button.h"
#include "utils/widgets/qlx_modal_win_widget.h"

#include <QPointer>
#include <QVBoxLayout>
#include <memory>

namespace {
QWidget *confirmBody(QWidget *content, const std::function<void()> &cancel,
                     const std::function<void()> &confirm, const QString &confirmText,
                     const QString &cancelText, double height)
{
    auto *body = new QWidget();
    // The body is 48 lower than the dialog, so a height of 320 leaves 272; heights under 48 give 0
    // and not a negative size.
    body->setFixedSize(500, std::max(0, int(height) - 48));
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *holder = new QWidget(body);
    auto *hl = new QVBoxLayout(holder);
    hl->setContentsMargins(10, 20, 10, 20);
    if (content)
        hl->addWidget(content);
    // The stretch gives the content all spare height and keeps the footer at the bottom.
    col->addWidget(holder, 1);
    auto cancelLook = QLXElevatedButton::secondary(cancelText, cancel);
    // A choice of the caller's own words is never cut short.
    cancelLook.autoWidth = cancelText != QStringLiteral("取消");
    auto *cancelBtn = new QLXElevatedButton(cancelLook);
    cancelBtn->setObjectName(QStringLiteral("cancelButton"));
    auto *okBtn = new QLXElevatedButton(QLXElevatedButton::primary(confirmText, confirm));
    okBtn->setObjectName(QStringLiteral("confirmButton"));
    col->addWidget(new QLXDialogFooter({cancelBtn, okBtn}, body));
    return body;
}

QLXOverlay::Closer openConfirm(QWidget *content, std::function<void(QLXToastUtil::Close)> onCancel,
                               std::function<void(QLXToastUtil::Close)> onConfirm,
                               std::function<void()> onClosed, const QString &confirmText,
                               const QString &cancelText, const QString &title, double height)
{
    QLXOverlay *overlay = QLXOverlay::of();
    if (!overlay) {
        // No panel will take the content over, so it is deleted here; the caller must not use it
        // after this call.
        delete content;
        // Reported at once, before this function returns, so that a caller waiting for an answer
        // gets one.
        if (onClosed)
            onClosed();
        return [] {};
    }
    QLXOverlay::PanelOptions opt;
    opt.animationMs = 200;
    opt.onClosed = std::move(onClosed);
    return overlay->openPanel(
        QLXToastUtil::confirmKey(),
        [=](QLXOverlay::Closer close) -> QWidget * {
            // The buttons don't close the dialog themselves: with an empty handler a click does
            // nothing.
            auto cancel = [onCancel, close] {
                if (onCancel)
                    onCancel(close);
            };
            auto confirm = [onConfirm, close] {
                if (onConfirm)
                    onConfirm(close);
            };
            return new QLXModalWinWidget(
                height, 500, close, title,
                confirmBody(content, cancel, confirm, confirmText, cancelText, height));
        },
        opt);
}

// Carries the answer of one awaited dialog.
struct Answer
{
    // Kept apart from `value`, because an empty value is an answer too: closed without a choice.
    bool given = false;
    std::optional<bool> value;
    ObservableNotifier notifier;
    void give(std::optional<bool> v)
    {
        // The first answer stands. A button gives true or false and then closes the dialog, and
        // the empty answer that closing may bring is dropped here.
        if (given)
            return;
        given = true;
        value = v;
        // Comes last, since the waiting coroutine may resume inside this call and read `value`.
        notifier.notify();
    }
};
} // namespace

QLXToastUtil::Close QLXToastUtil::smallConfirmCancelWidget(std::function<void(Close)> onCancel,
                                                           QWidget *content,
                                                           std::function<void(Close)> onConfirm,
                                                           const QString &confirmText, const QString &title,
                                                           double height)
{
    return openConfirm(content, std::move(onCancel), std::move(onConfirm), nullptr, confirmText,
                       QStringLiteral("取消"), title, height);
}

QCoro::Task<bool> QLXToastUtil::askConfirm(QWidget *content, QString confirmText, QString title,
                                           double height)
{
    const auto answer = co_await askChoice(content, confirmText, QStringLiteral("取消"), title, height);
    co_return answer.value_or(false);
}

QCoro::Task<std::optional<bool>> QLXToastUtil::askChoice(QWidget *content, QString confirmText,
                                                         QString cancelText, QString title, double height)
{
    auto answer = std::make_shared<Answer>();
    // The handlers hold no ownership: if the waiting coroutine is destroyed while the dialog is
    // open, a later click finds no Answer and only closes the dialog.
    std::weak_ptr<Answer> weak = answer;
    auto give = [weak](std::optional<bool> v) {
        // The lock also keeps the Answer alive until notify() returns, even if the coroutine
        // finishes meanwhile and lets go of it.
        if (auto a = weak.lock())
            a->give(v);
    };
    openConfirm(
        content,
        [give](Close close) {
            // The answer goes before close(), or the empty one from closing could get in first and
            // the choice would be lost.
            give(false);
            close();
        },
        [give](Close close) {
            give(true);
            close();
        },
        // The close icon, or the dialog replaced by another: no choice.
        [give] { give(std::nullopt); }, confirmText, cancelText, title, height);
    // Without an overlay the answer is there already, and its signal has passed: waiting for it
    // would never end.
    if (!answer->given)
        co_await awaitSignal(&answer->notifier, &ObservableNotifier::changed);
    co_return answer->value;
}

QLXToastUtil::Close QLXToastUtil::showLoading(const QString &key)
{
    QLXOverlay *overlay = QLXOverlay::of();
    // The caller gets a function that does nothing, so it can call the result without a test.
    if (!overlay)
        return [] {};
    return overlay->showLoading(key);
}
