#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The program's one run in the desktop session for a browsing profile: a name on the user's
// session bus that only one program holds at a time, and the one request a later start makes
// of the program that holds it: "come back", with the activation token the desktop gave the
// later start. The Qt backend is DBusSingleInstance; tests hand in a fake.
class SingleInstance {
public:
    virtual ~SingleInstance() = default;

    enum class Claim {
        Taken,          // this program holds the name now
        HeldByAnother,  // another program holds it
        NoSessionBus,   // nothing to claim on: every start runs on its own
    };

    enum class Answer {
        CameBack,  // the holder brings its window back
        Ending,    // the holder is ending: the name is free once it has ended
        NoAnswer,  // no answer in time, or no holder any more
    };

    // Asks the bus for the name.
    virtual Claim ClaimName() = 0;
    // Asks again until the name is this program's or a while has passed (a holder that is
    // ending writes its browsing state first); the last answer.
    virtual Claim WaitForName() = 0;
    // From a later start: asks the program that holds the name to come back with the token
    // (empty when the desktop gave none).
    virtual Answer AskHolderToComeBack(const QByteArray &token) = 0;
    // On the holder: each later start's request, as the bus delivered it. The token is the
    // caller's word, unchecked. The handler says whether the window comes back (false: the
    // program is ending), which the caller is told.
    virtual void OnComeBackRequest(std::function<bool(const QString &token)> handler) = 0;
    // Runs show, which brings the program's window back, so that the window may take the
    // focus the token (already checked, possibly empty) grants it past focus-stealing
    // prevention, and tells the desktop that the start the token stands for is over.
    virtual void ComeBackWith(const QByteArray &token, const std::function<void()> &show) = 0;
};

// The name a program on the browsing profile kept in profileFolder asks for: programs on
// another profile (another HOME, another data folder) are other programs and run side by side.
QString SingleInstanceName(const QString &profileFolder);
