#pragma once

// GIO's headers use a word that Qt makes a keyword: include this only where no Qt header is.
#include <gio/gio.h>

// GLib's GIO (settings, D-Bus), loaded the first time it is asked for rather than linked.
// Linked, it and the six libraries it needs join the program's global symbol scope, which
// every lazy symbol look-up of every library walks at start-up; loaded on its own
// (RTLD_LOCAL), it costs only the look-ups of the one thread that reads the desktop's
// accessibility settings. Safe to ask from any thread.
struct GioLibrary {
    decltype(&g_settings_schema_source_get_default) settings_schema_source_get_default;
    decltype(&g_settings_schema_source_lookup) settings_schema_source_lookup;
    decltype(&g_settings_schema_has_key) settings_schema_has_key;
    decltype(&g_settings_schema_unref) settings_schema_unref;
    decltype(&g_settings_new_full) settings_new_full;
    decltype(&g_settings_get_boolean) settings_get_boolean;
    decltype(&g_dbus_connection_new_for_address_sync) dbus_connection_new_for_address_sync;
    decltype(&g_dbus_connection_call_sync) dbus_connection_call_sync;
    decltype(&g_dbus_connection_close_sync) dbus_connection_close_sync;
    decltype(&g_dbus_address_escape_value) dbus_address_escape_value;
    decltype(&g_object_unref) object_unref;
    decltype(&g_variant_new) variant_new;
    decltype(&g_variant_get) variant_get;
    decltype(&g_variant_lookup) variant_lookup;
    decltype(&g_variant_ref_sink) variant_ref_sink;
    decltype(&g_variant_unref) variant_unref;
    decltype(&g_error_free) error_free;
    decltype(&g_free) free;

    // Null where the library or one of its functions is missing: the caller then knows nothing
    // from it, as on a desktop without such a setting.
    static const GioLibrary *Get();
};
