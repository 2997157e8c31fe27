#pragma once

#include <optional>

// The desktop's own accessibility switch (GSettings org.gnome.desktop.interface
// toolkit-accessibility), which GNOME, MATE and Cinnamon turn on with a screen reader.
// Unknown where the desktop has no such setting.
std::optional<bool> ToolkitAccessibilitySetting();

// Starts loading what reading the setting needs (GLib's GIO and the libraries it needs) on a
// thread of its own; a read asked for meanwhile waits for it. Loading them takes a few
// milliseconds that the program spends making its application object meanwhile.
//
// The thread reads the environment (the constructors of GLib, GObject and GIO read their
// debugging variables as the libraries load) and touches nothing of the program's but the
// loaded library's table (GioLibrary). Nothing may change the environment from the start of the
// loading until WaitForToolkitAccessibilitySettingLoad() has returned.
void LoadToolkitAccessibilitySettingInBackground();
// Returns once the loading started above has ended (at once if none was started).
void WaitForToolkitAccessibilitySettingLoad();
