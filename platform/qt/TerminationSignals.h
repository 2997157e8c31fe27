#pragma once

#include <QObject>

#include <chrono>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the GUI thread. The handler only
// writes the signal number and its sender to a socket; all work happens later in the event
// loop. The handlers stay for the life of the process.
//
// The program's end always comes. The wind-down starts with the first of these signals or when
// the event loop ends, whichever is first; from then on a second termination signal ends the
// process at once (exit code 128 + the signal's number), and so does the wind-down passing
// WindDownLimit (exit code WindDownOverrunExitCode), each with a line on standard error. Both
// act in the signal handler, so a main thread that is stuck does not hold them up.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Normally the engine ends its helper processes in well under a second; the limit leaves
    // a loaded machine room for that, and ends a stuck program long before a service manager
    // or a log-out gives up on it.
    static constexpr std::chrono::seconds WindDownLimit{10};
    // As timeout(1) reports a command it had to end.
    static constexpr int WindDownOverrunExitCode = 124;

    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // The wind-down has started (the event loop has ended): the limit runs from now, if no
    // termination signal started it already.
    static void BeginWindDown();

signals:
    void terminationRequested(int signalNumber);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};
