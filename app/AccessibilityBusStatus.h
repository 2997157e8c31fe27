#pragma once

#include <chrono>
#include <optional>

// The status the accessibility bus's launcher publishes on the session bus (org.a11y.Status),
// as Qt's own bridge reads it. Asked on a session-bus connection of its own, through GIO, so
// that it can be read on any thread before the application object exists.
struct AccessibilityBusStatus {
    std::optional<bool> screenReaderEnabled;  // ScreenReaderEnabled
    std::optional<bool> isEnabled;            // IsEnabled

    // Only a launcher already on the bus is asked: asking by name would start one where it is
    // activatable. No bus is started where none runs. Both stay unknown without a bus, without
    // a launcher, or without an answer within `wait` in all.
    static AccessibilityBusStatus Read(std::chrono::milliseconds wait);
};
