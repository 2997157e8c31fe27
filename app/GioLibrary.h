#pragma once

// GIO's headers use a word that Qt makes a keyword: include this only where no Qt header is.
#include <gio/gio.h>

// GLib's GIO, for the desktop's settings (GSettings), loaded the first time it is asked for
// rather than linked. Linked, it and the six libraries it needs join the program's global
// symbol scope, which every lazy symbol look-up of every library walks at start-up; loaded on
// its own (RTLD_LOCAL), it stays out of it. Safe to ask from any thread: a second caller
// waits for the first one's loading.
struct GioLibrary {
    decltype(&g_settings_schema_source_get_default) settings_schema_source_get_default;
    decltype(&g_settings_schema_source_lookup) settings_schema_source_lookup;
    decltype(&g_settings_schema_has_key) settings_schema_has_key;
    decltype(&g_settings_schema_unref) settings_schema_unref;
    decltype(&g_settings_new_full) settings_new_full;
    decltype(&g_settings_get_boolean) settings_get_boolean;
    decltype(&g_object_unref) object_unref;

    // Null where the library or one of its functions is missing: the caller then knows nothing
    // from it, as on a desktop without such a setting.
    static const GioLibrary *Get();
};
