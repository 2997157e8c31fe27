/*
 * Implements the claim and the come-back request over D-Bus, for both sides. A later start goes
 * through ClaimName(), AskHolderToComeBack() and perhaps WaitForName(); in the holder, the bus
 * calls Activate(), which passes the token to m_handler and turns a false into EndingError. Both
 * sides share m_connection, which ClaimName() sets, so it has to be called before a request is
 * made.
 */
#include "platform/qt/DBusSingleInstance.h"

#include "platform/qt/WindowActivation.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QThread>

Q_DECLARE_LOGGING_CATEGORY(lcInstance)

DBusSingleInstance::DBusSingleInstance(const QString &profileFolder, QObject *parent)
    : QObject(parent), m_connection(QString()), m_name(SingleInstanceName(profileFolder))
{
}

DBusSingleInstance::~DBusSingleInstance()
{
    if (m_exported)
        m_connection.unregisterObject(QString::fromLatin1(ObjectPath));
}

SingleInstance::Claim DBusSingleInstance::ClaimName()
{
    // The program's shared connection: what reads the desktop's accessibility uses it next.
    QElapsedTimer connecting;
    connecting.start();
    m_connection = QDBusConnection::sessionBus();
    qCDebug(lcInstance, "the session bus connected in %lld us", connecting.nsecsElapsed() / 1000);
    if (!m_connection.isConnected())
        return Claim::NoSessionBus;
    // Exported before the name is asked for: a later start that sees the name finds the method.
    if (!m_exported)
        m_exported = m_connection.registerObject(QString::fromLatin1(ObjectPath), this,
                                                 QDBusConnection::ExportScriptableSlots);
    // Not queued: a start that does not get the name at once is a later start.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = m_connection.interface()->registerService(
        m_name, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return Claim::Taken;
    // Without the name the object is withdrawn too. Clearing m_exported lets the next ClaimName(),
    // such as one from WaitForName(), export it again.
    m_connection.unregisterObject(QString::fromLatin1(ObjectPath));
    m_exported = false;
    if (reply.isValid())
        return Claim::HeldByAnother;
    // The bus refused the name outright (its policy): this program runs as it always did.
    qCWarning(lcInstance) << "the session bus refused the name" << m_name << reply.error().message();
    return Claim::NoSessionBus;
}

SingleInstance::Claim DBusSingleInstance::WaitForName()
{
    QElapsedTimer waiting;
    waiting.start();
    Claim claim = ClaimName();
    // With a limit of 30000 ms and a pause of 50 ms this makes at most about 600 further claims.
    // The limit is checked before the sleep, so the last claim can fall slightly after it.
    while (claim == Claim::HeldByAnother && waiting.elapsed() < EndWaitMs) {
        QThread::msleep(EndPollMs);
        claim = ClaimName();
    }
    return claim;
}

SingleInstance::Answer DBusSingleInstance::AskHolderToComeBack(const QByteArray &token)
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_name, QString::fromLatin1(ObjectPath),
                                                       QString::fromLatin1(Interface), QStringLiteral("Activate"));
    // Otherwise the bus could launch a service for the name when its holder has just gone.
    call.setAutoStartService(false);
    call << QString::fromLatin1(token);
    // Blocks this thread without running its event loop, for up to AnswerWaitMs. A timeout or a
    // vanished holder comes back as an error message and ends in NoAnswer below.
    const QDBusMessage reply = m_connection.call(call, QDBus::Block, AnswerWaitMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return Answer::CameBack;
    if (reply.errorName() == QLatin1String(EndingError))
        return Answer::Ending;
    qCWarning(lcInstance) << "the running Quillmoor did not answer:" << reply.errorName() << reply.errorMessage();
    return Answer::NoAnswer;
}

void DBusSingleInstance::OnComeBackRequest(std::function<bool(const QString &)> handler)
{
    m_handler = std::move(handler);
}

void DBusSingleInstance::ComeBackWith(const QByteArray &token, const std::function<void()> &show)
{
    ShowWithActivationToken(token, show);
}

void DBusSingleInstance::Activate(const QString &activation_token)
{
    // The error reply replaces the ordinary empty one. Without a handler the empty reply still
    // goes out, and the caller reads it as CameBack.
    if (m_handler && !m_handler(activation_token))
        sendErrorReply(QString::fromLatin1(EndingError), QStringLiteral("Quillmoor is ending"));
}
