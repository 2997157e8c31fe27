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
        if (m_backend->AskHolderToComeBack(token))
            return 0;
        // The holder may have ended between the claim and the request: then this start is
        // the one to run. A holder that is there and does not answer keeps the profile.
        claim = m_backend->ClaimName();
        if (claim == SingleInstance::Claim::HeldByAnother) {
            qCWarning(lcInstance, "Quillmoor runs already and does not answer; this start ends");
            return 1;
        }
    }
    if (claim == SingleInstance::Claim::Taken)
        m_backend->OnComeBackRequest([this](const QString &token) { request(ActivationToken::Checked(token)); });
    return std::nullopt;
}

void SessionInstance::SetComeBack(std::function<void()> comeBack)
{
    m_comeBack = std::move(comeBack);
    if (const std::optional<QByteArray> pending = std::exchange(m_pending, std::nullopt))
        request(*pending);
}

void SessionInstance::request(const QByteArray &token)
{
    qCDebug(lcInstance) << "a later start asks the window back; token given:" << !token.isEmpty();
    if (!m_comeBack) {
        m_pending = token;
        return;
    }
    m_backend->ComeBackWith(token, m_comeBack);
}
