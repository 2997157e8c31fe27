#pragma once

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>

class SingleInstance;

// One program per browsing profile in the desktop session. Made at start-up, before the
// engine starts: a start that finds the program running hands the desktop's activation token
// over to it and ends; the one that runs brings its window back at each later start.
//
//     SessionInstance instance(services.makeSingleInstance(profileFolder));
//     if (const std::optional<int> code = instance.HandOver(token))
//         return *code;
//     ... make the program, show it ...
//     instance.SetComeBack([&] { program.ComeBack(); });
//     ... run ...
//     instance.Ending();
class SessionInstance {
public:
    explicit SessionInstance(std::unique_ptr<SingleInstance> backend);
    ~SessionInstance();
    SessionInstance(const SessionInstance &) = delete;
    SessionInstance &operator=(const SessionInstance &) = delete;

    // Claims the session's name for the profile. Nothing when this start is to run the
    // program (it holds the name now, or there is no session bus); else the exit code of a
    // start that asked the running program to come back: 0 once it answered, 1 when it did not.
    // A start that finds the program ending waits for its end and then runs the program.
    std::optional<int> HandOver(const QByteArray &token);

    // How the window comes back at a later start; false when it does not because the program
    // is ending. Requests that came before it (while the program was being made) are answered
    // now, once, with the latest token.
    void SetComeBack(std::function<bool()> comeBack);
    // The program is ending: a later start is told so, and runs the program itself once this
    // one has ended, instead of asking a window back that is going.
    void Ending();

private:
    bool request(const QByteArray &token);

    std::unique_ptr<SingleInstance> m_backend;
    std::function<bool()> m_comeBack;
    std::optional<QByteArray> m_pending;  // the token of a request that came too early
    bool m_ending = false;
};
