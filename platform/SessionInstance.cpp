/*
 * Settles at start-up whether this process runs the program or passes its token to the one already
 * running, then answers later starts. HandOver() claims the name first and installs request() as
 * the backend's handler only once the name is taken. From then on m_ending, m_comeBack and
 * m_pending decide each answer: refuse, show the window, or keep the token for SetComeBack().
 */
#include "platform/SessionInstance.h"

#include "platform/ActivationToken.h"
#include "platform/SingleInstance.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcInstance, "quillmoor.instance", QtWarningMsg)

SessionInstance::SessionInstance(std::unique_ptr<SingleInstance> backend) : m_backend(std::move(backend)) {}

SessionInstance::~SessionInstance() = default;

std::optional<int> SessionInstance::HandOver(const QByteArray &token)
{
    QElapsedTimer claiming;
    claiming.start();
    SingleInstance::Claim claim = m_backend->ClaimName();
    qCDebug(lcInstance, "the session's name asked for in %lld us: %s", claiming.nsecsElapsed() / 1000,
            claim == SingleInstance::Claim::Taken           ? "taken"
            : claim == SingleInstance::Claim::HeldByAnother ? "held by another"
                                                            : "no session bus");
    if (claim == SingleInstance::Claim::HeldByAnother) {
        qCDebug(lcInstance, "this start asks the running Quillmoor to come back");
        const SingleInstance::Answer answer = m_backend->AskHolderToComeBack(token);
        if (answer == SingleInstance::Answer::CameBack)
            return 0;
        // A holder that is ending, or ended between the claim and the request (even while
        // it was being asked), leaves the profile to this start once it has gone. One that is
        // there and does not answer keeps it.
        qCDebug(lcInstance, "the running Quillmoor is %s; this start runs once it has ended",
                answer == SingleInstance::Answer::Ending ? "ending" : "not answering");
        // Another result than HeldByAnother falls through to the nullopt below, so this start runs
        // the program; only Taken also installs the handler.
        claim = m_backend->WaitForName();
        if (claim == SingleInstance::Claim::HeldByAnother) {
            qCWarning(lcInstance, "Quillmoor runs already and does not answer; this start ends");
            return 1;
        }
    }
    if (claim == SingleInstance::Claim::Taken)
        m_backend->OnComeBackRequest([this](const QString &token) { return request(ActivationToken::Checked(token)); });
    return std::nullopt;
}

void SessionInstance::Ending()
{
    m_ending = true;
    m_comeBack = nullptr;
    m_pending.reset();
}

void SessionInstance::SetComeBack(std::function<bool()> comeBack)
{
    m_comeBack = std::move(comeBack);
    // The exchange empties m_pending first, so a kept token is replayed once. m_comeBack must be
    // set by now, or request() could store the token again.
    if (const std::optional<QByteArray> pending = std::exchange(m_pending, std::nullopt))
        request(*pending);
}

bool SessionInstance::request(const QByteArray &token)
{
    qCDebug(lcInstance) << "a later start asks the window back; token given:" << !token.isEmpty()
                        << "ending:" << m_ending;
    if (m_ending)
        return false;
    if (!m_comeBack) {
        m_pending = token;
        return true;
    }
    // The callback writes to this local by reference, so the backend has to run it before
    // ComeBackWith() returns.
    bool cameBack = true;
    m_backend->ComeBackWith(token, [this, &cameBack] { cameBack = m_comeBack(); });
    // One refusal is final: nothing resets m_ending, so later requests get false without the
    // callback being run.
    if (!cameBack)
        Ending();
    return cameBack;
}
