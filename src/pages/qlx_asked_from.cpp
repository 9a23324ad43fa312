/*
 * Tells whether a reply still belongs to where its query was asked. The constructor raises a
 * counter kept on the page and remembers the number; stale() later compares the two, after
 * checking that meter and page still exist and the page is visible.
 */
#include "pages/qlx_asked_from.h"

#include "data/qlx_device.h"

#include <QVariant>
#include <QWidget>

QLXAskedFrom::QLXAskedFrom(QWidget *page, QLXDevice *device, const char *kind)
    : m_page(page), m_hasPage(page != nullptr), m_device(device),
      m_property(QByteArrayLiteral("qlxAsked_") + kind)
{
    if (!page)
        return;
    // The ticket lives on the page, so it goes with it.
    m_ticket = page->property(m_property.constData()).toULongLong() + 1;
    page->setProperty(m_property.constData(), QVariant::fromValue<qulonglong>(m_ticket));
}

QLXDevice *QLXAskedFrom::device() const
{
    return m_device.data();
}

std::optional<QString> QLXAskedFrom::stale() const
{
    if (!m_device)
        return QStringLiteral("the meter was removed");
    // A destroyed page also leaves m_page null, so this flag tells "never had one" from "gone".
    if (!m_hasPage)
        return std::nullopt;
    if (!m_page)
        return QStringLiteral("the page it was asked from is gone");
    if (!m_page->isVisible())
        return QStringLiteral("the page it was asked from is not shown");
    // Two queries of one kind take tickets 1 and 2; the first then finds 2 on the page and is
    // stale.
    if (m_page->property(m_property.constData()).toULongLong() != m_ticket)
        return QStringLiteral("a newer one was asked from the page");
    return std::nullopt;
}
