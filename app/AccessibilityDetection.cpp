/*
 * Gathers the signs that an assistive technology is in use and, when there is one, adds a switch
 * to the web engine's flags in the environment. AccessibilitySignals::Read() checks an environment
 * variable, then the session bus, then the toolkit setting, and stops at the first yes.
 * EngineAccessibility takes the result, saves the user's flags before changing them and puts them
 * back in Release().
 */
#include "app/AccessibilityDetection.h"

#include "app/ToolkitAccessibilitySetting.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QLoggingCategory>
#include <QVariantMap>
#include <QtGlobal>

// What the look-up cost at start-up (QT_LOGGING_RULES="quillmoor.accessibility.debug=true").
Q_LOGGING_CATEGORY(lcAccessibility, "quillmoor.accessibility", QtInfoMsg)

namespace {

constexpr char EngineFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
constexpr char EngineAccessibilitySwitch[] = "--force-renderer-accessibility";

std::optional<bool> asBool(const QVariant &value)
{
    // QVariant would convert numbers and strings to a bool as well; only a real boolean counts as
    // an answer. A missing property arrives as an invalid variant and so stays unknown.
    if (value.typeId() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

// Gives a call only the time left: if the first of two took 200 ms out of 250, the second gets 50.
// With none left it returns an error message of its own, which the callers' test for a
// ReplyMessage handles like a failed call.
QDBusMessage callWithin(QDBusConnection &bus, const QDBusMessage &call, const QDeadlineTimer &deadline)
{
    const qint64 left = deadline.remainingTime();
    if (left <= 0)
        return QDBusMessage::createError(QStringLiteral("org.freedesktop.DBus.Error.Timeout"), QString());
    return bus.call(call, QDBus::Block, static_cast<int>(left));
}

// The status the accessibility bus's launcher publishes, as Qt's own bridge reads it. Only a
// launcher already on the bus is asked: asking by name would start one where it is activatable.
void readBusStatus(AccessibilitySignals &seen, std::chrono::milliseconds busWait)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    const QDeadlineTimer deadline(busWait);
    QDBusMessage hasOwner = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                           QStringLiteral("/org/freedesktop/DBus"),
                                                           QStringLiteral("org.freedesktop.DBus"),
                                                           QStringLiteral("NameHasOwner"));
    hasOwner << QStringLiteral("org.a11y.Bus");
    const QDBusMessage owned = callWithin(bus, hasOwner, deadline);
    // A reply without arguments gives an invalid variant here, which toBool() makes false: it
    // counts as no owner.
    if (owned.type() != QDBusMessage::ReplyMessage || !owned.arguments().value(0).toBool())
        return;

    QDBusMessage getAll = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                         QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("GetAll"));
    getAll << QStringLiteral("org.a11y.Status");
    const QDBusMessage status = callWithin(bus, getAll, deadline);
    if (status.type() != QDBusMessage::ReplyMessage)
        return;
    // The dictionary arrives as a QDBusArgument still to be unpacked; qdbus_cast makes the map of
    // it.
    const QVariantMap properties = qdbus_cast<QVariantMap>(status.arguments().value(0));
    seen.screenReaderEnabled = asBool(properties.value(QStringLiteral("ScreenReaderEnabled")));
    seen.busEnabled = asBool(properties.value(QStringLiteral("IsEnabled")));
}

}  // namespace

AccessibilitySignals AccessibilitySignals::Read(std::chrono::milliseconds busWait)
{
    QElapsedTimer clock;
    clock.start();
    AccessibilitySignals seen;
    const auto done = [&] {
        // Whatever was read, the loading ends here: the environment may change afterwards.
        WaitForToolkitAccessibilitySettingLoad();
        qCDebug(lcAccessibility, "assistive technology %s: read in %lld us",
                AssistiveTechnologyRunning(seen) ? "running" : "not running",
                static_cast<long long>(clock.nsecsElapsed() / 1000));
        return seen;
    };
    // Qt's bridge takes any value as on; so do we.
    seen.qtAlwaysOn = qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    // After an early yes the later fields stay unset, so an unset field can also mean that it was
    // not asked for.
    if (AssistiveTechnologyRunning(seen))
        return done();
    readBusStatus(seen, busWait);
    if (AssistiveTechnologyRunning(seen))
        return done();
    seen.toolkitAccessibility = ToolkitAccessibilitySetting();
    return done();
}

void AccessibilitySignals::Prepare() { LoadToolkitAccessibilitySettingInBackground(); }

bool AssistiveTechnologyRunning(const AccessibilitySignals &seen)
{
    // An unknown signal counts as no: with only busEnabled known and true the answer is yes, with
    // all of them unknown it is no.
    return seen.qtAlwaysOn || seen.screenReaderEnabled.value_or(false) || seen.busEnabled.value_or(false)
        || seen.toolkitAccessibility.value_or(false);
}

QByteArray WithEngineAccessibility(const QByteArray &engineFlags)
{
    // Whole flags are compared, not parts of the text. simplified() folds runs of white space
    // first, so that two spaces between flags do not yield an empty one.
    const QList<QByteArray> flags = engineFlags.simplified().split(' ');
    if (flags.contains(EngineAccessibilitySwitch))
        return engineFlags;
    // Only the ends are trimmed, so the spacing inside the user's flags stays. "--a " becomes "--a
    // --force-renderer-accessibility", and a blank value becomes the switch alone.
    const QByteArray kept = engineFlags.trimmed();
    return kept.isEmpty() ? QByteArray(EngineAccessibilitySwitch) : kept + ' ' + EngineAccessibilitySwitch;
}

EngineAccessibility::EngineAccessibility(const AccessibilitySignals &seen)
    : m_on(AssistiveTechnologyRunning(seen))
{
    if (!m_on)
        return;
    // qgetenv() gives an empty array for an unset variable and for an empty one alike, so whether
    // it was set is kept separately for Release().
    m_hadFlags = qEnvironmentVariableIsSet(EngineFlagsVariable);
    m_userFlags = qgetenv(EngineFlagsVariable);
    qputenv(EngineFlagsVariable, WithEngineAccessibility(m_userFlags));
    m_set = true;
}

void EngineAccessibility::Release()
{
    // The destructor calls this again after an explicit Release(); the second call must not
    // overwrite what the variable holds by then.
    if (!m_set)
        return;
    if (m_hadFlags)
        qputenv(EngineFlagsVariable, m_userFlags);
    else
        qunsetenv(EngineFlagsVariable);
    m_set = false;
}
