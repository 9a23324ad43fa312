/*
 * Provides the common body of the local file dialogs, a white content area above a footer with
 * cancel and confirm, and a check of names for special characters. The caller fills the returned
 * content widget.
 */
#include "pages/local/qlx_local_dialog_frame.h"

#include "utils/button/qlx_elevated_button.h"
#include "utils/widgets/qlx_modal_win_widget.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
class WhiteBody : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
    }
};
} // namespace

namespace qlxlocal {

// True as soon as one listed character occurs: "a/b" is refused, while an empty name gives false
// and needs its own check.
bool hasSpecialChar(const QString &name)
{
    static const QString special = QStringLiteral("!@#$%^&*(),.?\":{}|<>\\/");
    return std::any_of(name.begin(), name.end(), [](QChar c) { return special.contains(c); });
}

QWidget *buildFrame(QWidget *body, double width, double height, const QMargins &contentMargins,
                    std::function<void()> onCancel, std::function<void()> onConfirm,
                    QLXElevatedButton **confirmButton)
{
    body->setFixedSize(int(width), int(height));
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *content = new WhiteBody(body);
    // The content leaves 56 px for the footer: a height of 400 gives it 344. A height of 56 or
    // less would leave it no room.
    content->setFixedHeight(int(height) - 56);
    content->setContentsMargins(contentMargins);
    col->addWidget(content);
    auto *cancel =
        new QLXElevatedButton(QLXElevatedButton::secondary(QStringLiteral("取消"), std::move(onCancel)));
    auto *ok =
        new QLXElevatedButton(QLXElevatedButton::primary(QStringLiteral("确定"), std::move(onConfirm)));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    ok->setObjectName(QStringLiteral("confirmButton"));
    // The out parameter is optional, for callers that need the confirm button afterwards; they
    // must not delete it.
    if (confirmButton)
        *confirmButton = ok;
    col->addWidget(new QLXDialogFooter({cancel, ok}, body));
    return content;
}

} // namespace qlxlocal
