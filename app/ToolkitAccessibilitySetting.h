#pragma once

#include <optional>

// The desktop's own accessibility switch (GSettings org.gnome.desktop.interface
// toolkit-accessibility), which GNOME, MATE and Cinnamon turn on with a screen reader.
// Unknown where the desktop has no such setting.
std::optional<bool> ToolkitAccessibilitySetting();
