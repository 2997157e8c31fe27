/*
 * Asks the X server for the running window manager's name by following the root window's check
 * property to the manager's own window, and tells from that name whether the manager draws windows
 * mapped iconic. The queries are blocking round trips, six for a full lookup, and a failure along
 * the way ends in an empty name.
 */
#include "platform/qt/x11/X11WindowManager.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {
xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// The first value of a window's property; nothing when the property is missing or of another type.
QByteArray property(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    // The length is in four-byte units, so at most 1024 bytes are read. On a type mismatch the
    // server reports the actual type, which the check below turns into an empty value.
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, 256), nullptr);
    QByteArray value;
    if (reply && reply->type == type)
        value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

// Gives XCB_WINDOW_NONE when the value is shorter than a window id, as it is for a missing
// property.
xcb_window_t windowIn(const QByteArray &value)
{
    xcb_window_t window = XCB_WINDOW_NONE;
    if (value.size() >= int(sizeof window))
        std::memcpy(&window, value.constData(), sizeof window);
    return window;
}
}  // namespace

QString X11WindowManagerName()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return {};
    // The root of the display's first screen.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t check = atom(connection, "_NET_SUPPORTING_WM_CHECK");
    // If that window no longer exists, reading its property fails, the value is empty and the
    // comparison below rejects it.
    const xcb_window_t manager = windowIn(property(connection, root, check, XCB_ATOM_WINDOW));
    // A manager that has gone leaves the root's pointer behind: the window must point to itself.
    if (manager == XCB_WINDOW_NONE || windowIn(property(connection, manager, check, XCB_ATOM_WINDOW)) != manager)
        return {};
    return QString::fromUtf8(property(connection, manager, atom(connection, "_NET_WM_NAME"), atom(connection, "UTF8_STRING")));
}

bool DrawsWindowsMappedIconic(const QString &windowManagerName)
{
    // Exact and case-sensitive; the empty name of a missing manager gives false.
    return windowManagerName == QLatin1String("GNOME Shell") || windowManagerName == QLatin1String("Mutter");
}
