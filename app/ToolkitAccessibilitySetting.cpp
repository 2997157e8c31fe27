/*
 * Reads one desktop switch through the GIO functions in GioLibrary's table, which a background
 * thread can load early; starting and waiting share one future.
 */
#include "app/ToolkitAccessibilitySetting.h"

#include "app/GioLibrary.h"

#include <future>

std::optional<bool> ToolkitAccessibilitySetting()
{
    const GioLibrary *gio = GioLibrary::Get();
    if (!gio)
        return std::nullopt;
    // Looked up first: GSettings ends the process on a schema or key it does not know.
    GSettingsSchemaSource *source = gio->settings_schema_source_get_default();
    if (!source)
        return std::nullopt;
    GSettingsSchema *schema = gio->settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
    if (!schema)
        return std::nullopt;
    // Stays empty when the schema lacks the key, so a caller can tell unknown from off.
    std::optional<bool> value;
    if (gio->settings_schema_has_key(schema, "toolkit-accessibility")) {
        GSettings *settings = gio->settings_new_full(schema, nullptr, nullptr);
        value = gio->settings_get_boolean(settings, "toolkit-accessibility") != FALSE;
        gio->object_unref(settings);
    }
    gio->settings_schema_unref(schema);
    return value;
}

namespace {
std::shared_future<void> &loading()
{
    static std::shared_future<void> started;
    return started;
}
}  // namespace

void LoadToolkitAccessibilitySettingInBackground()
{
    // The future stays valid after the thread ends, so a second call starts nothing.
    if (!loading().valid())
        loading() = std::async(std::launch::async, [] { GioLibrary::Get(); }).share();
}

void WaitForToolkitAccessibilitySettingLoad()
{
    // Waiting on a future that has no state is undefined, hence the check.
    if (loading().valid())
        loading().wait();
}
