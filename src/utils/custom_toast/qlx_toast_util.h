#pragma once
// The two ready-made overlays: the confirmation dialog and the loading layer.

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLXToastUtil
{
public:
    using Close = std::function<void()>;
    static QString confirmKey() { return QStringLiteral("smallConfirmCancelWidget"); }

    // Opens the confirmation dialog. Each handler receives the dialog's close
    // function and decides whether to close; the close icon closes it without
    // calling either handler. Gives the function that closes it.
    static Close smallConfirmCancelWidget(std::function<void(Close)> onCancel, QWidget *content,
                                          std::function<void(Close)> onConfirm, const QString &confirmText,
                                          const QString &title, double height = 320);
    // The same dialog for a caller that waits for the answer: true for the
    // confirming button; false for "取消" and for the close icon, so the
    // caller is never left waiting.
    static QCoro::Task<bool> askConfirm(QWidget *content, QString confirmText, QString title,
                                        double height = 320);
    // The same with a text of its own on the secondary button: true for the
    // primary button, false for the secondary one, nothing for the close icon.
    static QCoro::Task<std::optional<bool>> askChoice(QWidget *content, QString confirmText,
                                                      QString cancelText, QString title, double height = 320);

    // The loading layer with the text of `key`; returns the function closing it.
    static Close showLoading(const QString &key);
};
