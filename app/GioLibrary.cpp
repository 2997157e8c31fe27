#include "app/GioLibrary.h"

#include <dlfcn.h>

#include <optional>

namespace {

template <typename Function>
bool resolve(void *library, const char *name, Function &function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

std::optional<GioLibrary> load()
{
    // Never unloaded: GLib's type system does not allow it, and the settings backend it starts
    // keeps a thread.
    void *library = dlopen("libgio-2.0.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return std::nullopt;
    // The GObject and GLib functions are found through GIO's own dependencies.
    GioLibrary gio{};
    const bool complete =
        resolve(library, "g_settings_schema_source_get_default", gio.settings_schema_source_get_default)
        && resolve(library, "g_settings_schema_source_lookup", gio.settings_schema_source_lookup)
        && resolve(library, "g_settings_schema_has_key", gio.settings_schema_has_key)
        && resolve(library, "g_settings_schema_unref", gio.settings_schema_unref)
        && resolve(library, "g_settings_new_full", gio.settings_new_full)
        && resolve(library, "g_settings_get_boolean", gio.settings_get_boolean)
        && resolve(library, "g_dbus_connection_new_for_address_sync", gio.dbus_connection_new_for_address_sync)
        && resolve(library, "g_dbus_connection_call_sync", gio.dbus_connection_call_sync)
        && resolve(library, "g_dbus_connection_close_sync", gio.dbus_connection_close_sync)
        && resolve(library, "g_dbus_address_escape_value", gio.dbus_address_escape_value)
        && resolve(library, "g_object_unref", gio.object_unref) && resolve(library, "g_variant_new", gio.variant_new)
        && resolve(library, "g_variant_get", gio.variant_get) && resolve(library, "g_variant_lookup", gio.variant_lookup)
        && resolve(library, "g_variant_ref_sink", gio.variant_ref_sink)
        && resolve(library, "g_variant_unref", gio.variant_unref) && resolve(library, "g_error_free", gio.error_free)
        && resolve(library, "g_free", gio.free);
    if (!complete)
        return std::nullopt;
    return gio;
}

}  // namespace

const GioLibrary *GioLibrary::Get()
{
    static const std::optional<GioLibrary> gio = load();
    return gio ? &*gio : nullptr;
}
