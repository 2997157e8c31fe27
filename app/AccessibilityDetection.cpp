#include "app/AccessibilityDetection.h"

#include "app/AccessibilityBusStatus.h"
#include "app/ToolkitAccessibilitySetting.h"

#include <QElapsedTimer>
#include <QList>
#include <QLoggingCategory>
#include <QtGlobal>

// What the look-up cost at start-up (QT_LOGGING_RULES="quillmoor.accessibility.debug=true").
Q_LOGGING_CATEGORY(lcAccessibility, "quillmoor.accessibility", QtInfoMsg)

namespace {

constexpr char EngineFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
constexpr char EngineAccessibilitySwitch[] = "--force-renderer-accessibility";

}  // namespace

AccessibilitySignals AccessibilitySignals::Read(std::chrono::milliseconds busWait)
{
    QElapsedTimer clock;
    clock.start();
    AccessibilitySignals seen;
    const auto done = [&] {
        qCDebug(lcAccessibility, "assistive technology %s: read in %lld us",
                AssistiveTechnologyRunning(seen) ? "running" : "not running",
                static_cast<long long>(clock.nsecsElapsed() / 1000));
        return seen;
    };
    // Qt's bridge takes any value as on; so do we.
    seen.qtAlwaysOn = qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    if (AssistiveTechnologyRunning(seen))
        return done();
    const AccessibilityBusStatus bus = AccessibilityBusStatus::Read(busWait);
    seen.screenReaderEnabled = bus.screenReaderEnabled;
    seen.busEnabled = bus.isEnabled;
    if (AssistiveTechnologyRunning(seen))
        return done();
    seen.toolkitAccessibility = ToolkitAccessibilitySetting();
    return done();
}

bool AssistiveTechnologyRunning(const AccessibilitySignals &seen)
{
    return seen.qtAlwaysOn || seen.screenReaderEnabled.value_or(false) || seen.busEnabled.value_or(false)
        || seen.toolkitAccessibility.value_or(false);
}

QByteArray WithEngineAccessibility(const QByteArray &engineFlags)
{
    const QList<QByteArray> flags = engineFlags.simplified().split(' ');
    if (flags.contains(EngineAccessibilitySwitch))
        return engineFlags;
    const QByteArray kept = engineFlags.trimmed();
    return kept.isEmpty() ? QByteArray(EngineAccessibilitySwitch) : kept + ' ' + EngineAccessibilitySwitch;
}

EngineAccessibility::EngineAccessibility(const AccessibilitySignals &seen)
    : m_on(AssistiveTechnologyRunning(seen))
{
    if (!m_on)
        return;
    m_hadFlags = qEnvironmentVariableIsSet(EngineFlagsVariable);
    m_userFlags = qgetenv(EngineFlagsVariable);
    qputenv(EngineFlagsVariable, WithEngineAccessibility(m_userFlags));
    m_set = true;
}

void EngineAccessibility::Release()
{
    if (!m_set)
        return;
    if (m_hadFlags)
        qputenv(EngineFlagsVariable, m_userFlags);
    else
        qunsetenv(EngineFlagsVariable);
    m_set = false;
}
