/*
 * Asks the session bus two questions in turn over a GIO connection of its own: whether
 * org.a11y.Bus has an owner and, if so, which properties its org.a11y.Status interface holds.
 * Read() finds the bus's address, connects, lets readStatus() fill the result through BusCalls,
 * then closes the connection. The two calls share one deadline. A step that fails ends the look-up
 * and leaves both fields unset.
 */
#include "app/AccessibilityBusStatus.h"

#include "app/GioLibrary.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// GLib's own unchecked form of a type string.
const GVariantType *variantType(const char *typeString) { return reinterpret_cast<const GVariantType *>(typeString); }

// Where D-Bus's own library looks for the session bus, short of starting one: the address the
// session gives, or the user's bus socket.
std::string sessionBusAddress(const GioLibrary &gio)
{
    if (const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return address;
    const char *runtimeDirectory = std::getenv("XDG_RUNTIME_DIR");
    if (!runtimeDirectory || !*runtimeDirectory)
        return {};
    const std::string socket = std::string(runtimeDirectory) + "/bus";
    struct stat info {};
    // A missing path, or one that is not a socket, gives an empty address, which Read() takes as
    // no bus.
    if (stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode))
        return {};
    // Some characters, such as the comma, separate parts of a D-Bus address, so the path is
    // escaped before it goes in. The escaped string is ours to free, once it has been copied into
    // the address.
    gchar *escaped = gio.dbus_address_escape_value(socket.c_str());
    std::string address = std::string("unix:path=") + escaped;
    gio.free(escaped);
    return address;
}

// Blocking calls that share one deadline: each gets only the time the earlier ones left. If 250 ms
// remain and the first call takes 100, the second may take 150.
class BusCalls {
public:
    BusCalls(const GioLibrary &gio, GDBusConnection *connection, Clock::time_point deadline)
        : m_gio(gio), m_connection(connection), m_deadline(deadline)
    {
    }

    // The reply, or null on an error or no answer before the deadline.
    GVariant *call(const char *service, const char *path, const char *interface, const char *method,
                   GVariant *arguments, const char *replyType) const
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
        // A remainder under one millisecond is cut to 0 and counts as none. A negative value must
        // not reach GIO, where -1 asks for its default timeout.
        if (left <= 0) {
            // New arguments carry a floating reference that the call would have taken over. No
            // call is made here, so it is sunk and dropped, or the arguments would leak.
            m_gio.variant_unref(m_gio.variant_ref_sink(arguments));
            return nullptr;
        }
        GError *error = nullptr;
        // GIO turns a reply of another type than replyType into an error, so callers can unpack
        // what they get without checking its shape.
        GVariant *reply = m_gio.dbus_connection_call_sync(m_connection, service, path, interface, method, arguments,
                                                          variantType(replyType), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                          static_cast<gint>(std::min<long long>(left, G_MAXINT)),
                                                          nullptr, &error);
        if (error)
            m_gio.error_free(error);
        return reply;
    }

private:
    const GioLibrary &m_gio;
    GDBusConnection *m_connection;
    Clock::time_point m_deadline;
};

void readStatus(const GioLibrary &gio, const BusCalls &bus, AccessibilityBusStatus &status)
{
    GVariant *owned = bus.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "NameHasOwner", gio.variant_new("(s)", "org.a11y.Bus"), "(b)");
    if (!owned)
        return;
    // The "b" format writes a gboolean, which is an int: a C++ bool would be too small for it.
    gboolean hasOwner = FALSE;
    gio.variant_get(owned, "(b)", &hasOwner);
    gio.variant_unref(owned);
    if (!hasOwner)
        return;

    GVariant *reply = bus.call("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "GetAll",
                               gio.variant_new("(s)", "org.a11y.Status"), "(a{sv})");
    if (!reply)
        return;
    GVariant *properties = nullptr;
    // The @ gives the dictionary as a reference of its own, so it and the reply are each released
    // below.
    gio.variant_get(reply, "(@a{sv})", &properties);
    // A property of another type than a boolean is no answer.
    const auto boolean = [&gio, properties](const char *name) -> std::optional<bool> {
        gboolean value = FALSE;
        if (!gio.variant_lookup(properties, name, "b", &value))
            return std::nullopt;
        return value != FALSE;
    };
    status.screenReaderEnabled = boolean("ScreenReaderEnabled");
    status.isEnabled = boolean("IsEnabled");
    gio.variant_unref(properties);
    gio.variant_unref(reply);
}

}  // namespace

AccessibilityBusStatus AccessibilityBusStatus::Read(std::chrono::milliseconds wait)
{
    AccessibilityBusStatus status;
    const GioLibrary *gio = GioLibrary::Get();
    if (!gio)
        return status;
    const std::string address = sessionBusAddress(*gio);
    if (address.empty())
        return status;
    const Clock::time_point deadline = Clock::now() + wait;
    GError *error = nullptr;
    GDBusConnection *connection = gio->dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                                          | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!connection) {
        if (error)
            gio->error_free(error);
        return status;
    }
    readStatus(*gio, BusCalls(*gio, connection, deadline), status);
    gio->dbus_connection_close_sync(connection, nullptr, nullptr);
    gio->object_unref(connection);
    return status;
}
