/*
 * The D-Bus face of a StatusNotifierItem, with no state of its own beyond the pointer to it.
 * Property reads are answered from the item's current values, change signals of the item are
 * passed on as the adaptor's own, and a host's clicks travel the other way as signals of the item.
 */
#include "platform/qt/sni/StatusNotifierItemAdaptor.h"

#include "platform/qt/sni/StatusNotifierItem.h"

// The item is also the parent, so it owns the adaptor and m_item needs no null check. Signal is
// connected to signal: emitting titleChanged emits NewTitle, which Qt D-Bus sends out for the
// exported object.
StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(StatusNotifierItem *item)
    : QDBusAbstractAdaptor(item), m_item(item)
{
    connect(item, &StatusNotifierItem::titleChanged, this, &StatusNotifierItemAdaptor::NewTitle);
    connect(item, &StatusNotifierItem::iconChanged, this, &StatusNotifierItemAdaptor::NewIcon);
    connect(item, &StatusNotifierItem::toolTipChanged, this, &StatusNotifierItemAdaptor::NewToolTip);
}

QString StatusNotifierItemAdaptor::Id() const { return m_item->id(); }
QString StatusNotifierItemAdaptor::Title() const { return m_item->title(); }
SniImageList StatusNotifierItemAdaptor::IconPixmap() const { return m_item->images(); }
SniToolTip StatusNotifierItemAdaptor::ToolTip() const { return m_item->toolTip(); }
QDBusObjectPath StatusNotifierItemAdaptor::Menu() const { return m_item->menuPath(); }

// The emit runs inside the host's call, so a directly connected slot finishes before the reply is
// sent; a receiver with longer work, such as showing a menu, has to put it off to the event loop.
void StatusNotifierItemAdaptor::Activate(int x, int y) { emit m_item->activateRequested(QPoint(x, y)); }
void StatusNotifierItemAdaptor::SecondaryActivate(int x, int y) { emit m_item->secondaryActivateRequested(QPoint(x, y)); }
void StatusNotifierItemAdaptor::ContextMenu(int x, int y) { emit m_item->contextMenuRequested(QPoint(x, y)); }

// The wheel has no meaning for this icon.
void StatusNotifierItemAdaptor::Scroll(int, const QString &) {}

// The window is raised by the window manager on a left click's restore; a token has no use here.
void StatusNotifierItemAdaptor::ProvideXdgActivationToken(const QString &) {}
