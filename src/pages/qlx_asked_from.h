#pragma once
// Where an awaited query whose reply opens a panel was asked from: the page
// the user was on and its meter. When the reply comes, the panel opens only
// while that page is still shown, its meter is still there and no newer
// query of the same kind was asked from the page; otherwise the reply only
// updates the model.

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <optional>

class QLXDevice;
class QWidget;

class QLXAskedFrom
{
public:
    // `kind` names the query: each page keeps one ticket per kind. Without
    // a page only the meter is checked.
    QLXAskedFrom(QWidget *page, QLXDevice *device, const char *kind);

    QLXDevice *device() const;
    // Why the reply is no longer for where the user is; nothing while it is.
    std::optional<QString> stale() const;

private:
    QPointer<QWidget> m_page;
    bool m_hasPage = false;
    QPointer<QLXDevice> m_device;
    QByteArray m_property;
    quint64 m_ticket = 0;
};
