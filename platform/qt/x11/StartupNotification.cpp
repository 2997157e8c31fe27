/*
 * Sends the "remove" message of the startup notification protocol as a series of X11 client
 * messages to the root window. It does nothing without an X11 connection or with an empty id.
 */
#include "platform/qt/x11/StartupNotification.h"

#include <QtGui/private/qtx11extras_p.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {
xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    // A blocking round trip that creates the atom if needed. The reply is allocated by xcb and
    // freed here; a failed call gives XCB_ATOM_NONE.
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}
}  // namespace

void EndStartup(const QByteArray &startupId)
{
    xcb_connection_t *connection = QX11Info::connection();
    if (!connection || startupId.isEmpty())
        return;
    // To the root window in pieces of 20 bytes, the first of type _NET_STARTUP_INFO_BEGIN, the
    // rest _NET_STARTUP_INFO, the text ending with its NUL.
    const xcb_window_t root = QX11Info::appRootWindow();
    const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
    // The NUL is appended explicitly because size() does not count QByteArray's own terminator. A
    // 12-character id gives 11 + 12 + 1 = 24 bytes, sent as 20 and 4.
    const QByteArray text = "remove: ID=" + startupId + '\0';
    for (qsizetype sent = 0; sent < text.size(); sent += 20) {
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = root;
        event.type = sent == 0 ? begin : more;
        std::memcpy(event.data.data8, text.constData() + sent, std::min<qsizetype>(20, text.size() - sent));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char *>(&event));
    }
    // xcb buffers requests, so without this the messages could wait unsent.
    xcb_flush(connection);
}
