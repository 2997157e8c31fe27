#include "app/ToolkitAccessibilitySetting.h"

// GIO's headers use a word that Qt makes a keyword: this file includes no Qt header.
#include <gio/gio.h>

std::optional<bool> ToolkitAccessibilitySetting()
{
    // Looked up first: GSettings ends the process on a schema or key it does not know.
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    if (!source)
        return std::nullopt;
    GSettingsSchema *schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
    if (!schema)
        return std::nullopt;
    std::optional<bool> value;
    if (g_settings_schema_has_key(schema, "toolkit-accessibility")) {
        GSettings *settings = g_settings_new_full(schema, nullptr, nullptr);
        value = g_settings_get_boolean(settings, "toolkit-accessibility") != FALSE;
        g_object_unref(settings);
    }
    g_settings_schema_unref(schema);
    return value;
}
