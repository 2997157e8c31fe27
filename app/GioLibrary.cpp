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
    // GObject's function is found through GIO's own dependencies.
    GioLibrary gio{};
    const bool complete =
        resolve(library, "g_settings_schema_source_get_default", gio.settings_schema_source_get_default)
        && resolve(library, "g_settings_schema_source_lookup", gio.settings_schema_source_lookup)
        && resolve(library, "g_settings_schema_has_key", gio.settings_schema_has_key)
        && resolve(library, "g_settings_schema_unref", gio.settings_schema_unref)
        && resolve(library, "g_settings_new_full", gio.settings_new_full)
        && resolve(library, "g_settings_get_boolean", gio.settings_get_boolean)
        && resolve(library, "g_object_unref", gio.object_unref);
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
