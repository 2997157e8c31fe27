#pragma once

#include "platform/SingleInstance.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>

// The program's one run on the user's session bus: the well-known name SingleInstanceName()
// gives for the profile, and at /com/zorvani/Quillmoor the interface
// com.zorvani.Quillmoor.Instance with its one method, Activate(s activation_token).
//
// The session bus is the user's own: no other user can connect to it, so the method asks
// nothing of its caller beyond the bus's own access. It takes the token alone, which the
// program checks before the desktop sees it, runs nothing and answers at once.
class DBusSingleInstance : public QObject, protected QDBusContext, public SingleInstance {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.zorvani.Quillmoor.Instance")
public:
    static constexpr const char *ObjectPath = "/com/zorvani/Quillmoor";
    static constexpr const char *Interface = "com.zorvani.Quillmoor.Instance";
    // The answer of a program that is ending.
    static constexpr const char *EndingError = "com.zorvani.Quillmoor.Instance.Error.Ending";
    // A program that is still being made answers once its event loop runs.
    static constexpr int AnswerWaitMs = 30000;
    // A program that is ending writes its browsing state and ends its engine first.
    static constexpr int EndWaitMs = 30000;
    static constexpr int EndPollMs = 50;

    explicit DBusSingleInstance(const QString &profileFolder, QObject *parent = nullptr);
    ~DBusSingleInstance() override;

    Claim ClaimName() override;
    Claim WaitForName() override;
    Answer AskHolderToComeBack(const QByteArray &token) override;
    void OnComeBackRequest(std::function<bool(const QString &token)> handler) override;
    void ComeBackWith(const QByteArray &token, const std::function<void()> &show) override;

public slots:
    // Brings the window back; the reply goes once the window was asked back, or is the
    // error EndingError while the program ends.
    Q_SCRIPTABLE void Activate(const QString &activation_token);

private:
    QDBusConnection m_connection;
    QString m_name;
    bool m_exported = false;
    std::function<bool(const QString &)> m_handler;
};
