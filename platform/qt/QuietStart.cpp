/*
 * Puts a message handler in front of the current one that drops two known warnings and hands on
 * the rest.
 */
#include "platform/qt/QuietStart.h"

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

namespace {
QtMessageHandler g_next = nullptr;

bool knownHarmless(QtMsgType type, const QString &message)
{
    if (type != QtWarningMsg)
        return false;
    const QString text = message.trimmed();
    return text == QLatin1String("QXcbIntegration: Cannot create platform OpenGL context, neither GLX nor EGL are enabled")
        || text == QLatin1String("No suitable graphics backend found");
}

void filter(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (knownHarmless(type, message))
        return;
    if (g_next)
        g_next(type, context, message);
}
}  // namespace

void InstallQuietStart()
{
    // Below QT_LOGGING_RULES and QT_LOGGING_CONF, which can still turn the report back on.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    // To be run once: a second call would get filter back as the previous handler, and filter
    // would then call itself without end.
    g_next = qInstallMessageHandler(filter);
}
