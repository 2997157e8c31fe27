#pragma once

#include <QByteArray>

#include <chrono>
#include <optional>

// What the desktop says about assistive technologies (a screen reader, a magnifier reading the
// accessibility tree). An unknown value is one the desktop did not give: no accessibility bus,
// no such setting, or no answer in time.
struct AccessibilitySignals {
    bool qtAlwaysOn = false;                   // QT_LINUX_ACCESSIBILITY_ALWAYS_ON is set
    std::optional<bool> screenReaderEnabled;   // org.a11y.Status ScreenReaderEnabled
    std::optional<bool> busEnabled;            // org.a11y.Status IsEnabled
    std::optional<bool> toolkitAccessibility;  // org.gnome.desktop.interface toolkit-accessibility

    // Reads them in the order they cost, stopping at the first that says yes. The accessibility
    // bus's status is asked only when its launcher is already on the session bus (nothing is
    // started for it) and is given at most `busWait` in all. Returns only once the loading
    // Prepare() started has ended, needed or not.
    static AccessibilitySignals Read(std::chrono::milliseconds busWait);

    // Starts loading what Read() needs beyond Qt, on a thread of its own, before the
    // application object is made. The thread reads the environment: nothing may change it
    // until Read() has returned.
    static void Prepare();
};

// Whether an assistive technology is there to read the pages: any one signal that says so.
bool AssistiveTechnologyRunning(const AccessibilitySignals &seen);

// The web engine's command-line flags with its accessibility on: the user's own flags are kept
// as they were and the switch is added once.
QByteArray WithEngineAccessibility(const QByteArray &engineFlags);

// Turns the web engine's accessibility on for this run when it is asked to, and only then.
// The engine reads its flags once, when the first browsing profile is made; Release() gives the
// environment back its own value afterwards, so programs started from ours do not inherit it.
//
//     AccessibilitySignals::Prepare();
//     QApplication application(...);                  // must not change the environment
//     EngineAccessibility engineAccessibility(AccessibilitySignals::Read(EngineAccessibility::BusWait));
//     Quillmoor program(...);  // makes the profile
//     engineAccessibility.Release();
//
// Without an assistive technology nothing is changed: the page's accessibility tree costs
// the engine's processes time and memory on every page. A screen reader started later is
// served from the program's next start.
class EngineAccessibility {
public:
    // Long enough for a busy bus, short enough that a start-up cannot hang on a stuck one.
    static constexpr std::chrono::milliseconds BusWait{250};

    explicit EngineAccessibility(const AccessibilitySignals &seen);
    ~EngineAccessibility() { Release(); }
    EngineAccessibility(const EngineAccessibility &) = delete;
    EngineAccessibility &operator=(const EngineAccessibility &) = delete;

    bool On() const { return m_on; }
    void Release();

private:
    bool m_on = false;
    bool m_set = false;
    bool m_hadFlags = false;
    QByteArray m_userFlags;
};
