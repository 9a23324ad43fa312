/*
 * Keeps a control's tooltip text current by watching its events and recomputing the text just
 * before the toolkit shows it. The helper is a child of the control, so it is destroyed with it,
 * and it is found again by its object name.
 */
#include "utils/widgets/qlx_tooltip.h"

#include "utils/qlx_languages.h"

#include <QEvent>
#include <QTextDocument>

QLXTooltip::QLXTooltip(QWidget *child, std::function<QString()> text)
    : QObject(child), m_child(child), m_text(std::move(text))
{
    setObjectName(QStringLiteral("qlxTooltip"));
    child->installEventFilter(this);
    apply();
}

QLXTooltip *QLXTooltip::attach(QWidget *child, const QString &message)
{
    // The lambda keeps the untranslated message, so each call looks it up afresh.
    return attach(
        child, [message] { return message.isEmpty() ? QString() : QLXSettingsLanguage::translate(message); });
}

QLXTooltip *QLXTooltip::attach(QWidget *child, std::function<QString()> text)
{
    // Searching direct children only keeps a nested control's tooltip from being taken for this
    // one.
    if (auto *old = child->findChild<QLXTooltip *>(QStringLiteral("qlxTooltip"), Qt::FindDirectChildrenOnly))
        delete old;
    return new QLXTooltip(child, std::move(text));
}

QString QLXTooltip::textOf(const QWidget *w)
{
    auto *t = w->findChild<QLXTooltip *>(QStringLiteral("qlxTooltip"), Qt::FindDirectChildrenOnly);
    return t ? t->currentText() : QString();
}

void QLXTooltip::apply()
{
    if (!m_child)
        return;
    const QString text = currentText();
    // The toolkit would take text that looks like markup as rich text; names
    // from files and meters are shown as they are.
    m_child->setToolTip(Qt::mightBeRichText(text)
                            ? QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped())
                            : text);
}

bool QLXTooltip::eventFilter(QObject *watched, QEvent *e)
{
    // The filter runs before the control handles the event, so the text set here is the one
    // displayed.
    if (watched == m_child && e->type() == QEvent::ToolTip)
        apply();
    return QObject::eventFilter(watched, e);
}
