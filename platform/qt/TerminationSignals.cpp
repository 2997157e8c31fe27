#include "platform/qt/TerminationSignals.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QtDebug>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_pipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Shared with the signal handlers: only lock-free atomics and what is set before they are.
std::atomic<int> g_signalsSeen{0};
std::atomic<bool> g_windingDown{false};
timer_t g_windDownTimer{};
std::atomic<bool> g_windDownTimerMade{false};
// For the tests of the end: the wind-down stalls for ever once the event loop has ended, as a
// stuck engine would. Read once, on the main thread, when the handlers are installed.
bool g_stallWindDown = false;

struct Delivery {
    int signalNumber;
    pid_t sender;
};

// What the handlers say, made before they can run: they may only write it.
struct Line {
    char text[160];
    size_t size;
};
Line g_secondSignalLines[3];
Line g_limitLine;

void makeLine(Line &line, const char *text)
{
    ::strncpy(line.text, text, sizeof line.text - 1);
    line.text[sizeof line.text - 1] = '\0';
    line.size = ::strlen(line.text);
}

void say(const Line &line)
{
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.text, line.size);
}

// Async-signal-safe: an atomic exchange and timer_settime.
void armWindDownLimit()
{
    if (g_windingDown.exchange(true) || !g_windDownTimerMade.load())
        return;
    itimerspec limit{};
    limit.it_value.tv_sec = TerminationSignals::WindDownLimit.count();
    ::timer_settime(g_windDownTimer, 0, &limit, nullptr);
}

extern "C" void onTerminationSignal(int signalNumber, siginfo_t *info, void *)
{
    const int savedErrno = errno;
    if (g_signalsSeen.fetch_add(1) > 0) {
        // The program was asked to end already and has not: it ends now.
        for (size_t i = 0; i < std::size(kSignals); ++i) {
            if (kSignals[i] == signalNumber)
                say(g_secondSignalLines[i]);
        }
        ::_exit(128 + signalNumber);
    }
    armWindDownLimit();
    const Delivery delivery{signalNumber, info ? info->si_pid : 0};
    // One datagram per signal, so a reader never sees half of one; a full socket drops it.
    [[maybe_unused]] const ssize_t written = ::send(g_pipe[1], &delivery, sizeof delivery, MSG_DONTWAIT);
    errno = savedErrno;
}

extern "C" void onWindDownLimit(int)
{
    say(g_limitLine);
    ::_exit(TerminationSignals::WindDownOverrunExitCode);
}

void installOnce()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    g_stallWindDown = qEnvironmentVariableIsSet("QUILLMOOR_TEST_STALL_WIND_DOWN");
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        const QByteArray text = QStringLiteral("Quillmoor: %1 while ending: ending at once\n")
                                    .arg(QString::fromLocal8Bit(::strsignal(kSignals[i])))
                                    .toLocal8Bit();
        makeLine(g_secondSignalLines[i], text.constData());
    }
    const QByteArray limitText = QStringLiteral("Quillmoor: not ended %1 s after the end began: ending at once\n")
                                     .arg(TerminationSignals::WindDownLimit.count())
                                     .toLocal8Bit();
    makeLine(g_limitLine, limitText.constData());

    struct sigaction limitAction {};
    limitAction.sa_handler = onWindDownLimit;
    sigemptyset(&limitAction.sa_mask);
    ::sigaction(SIGALRM, &limitAction, nullptr);
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGALRM;
    if (::timer_create(CLOCK_MONOTONIC, &event, &g_windDownTimer) == 0)
        g_windDownTimerMade = true;
}

QString describeSender(pid_t pid)
{
    if (pid <= 0)
        return QStringLiteral("the kernel or a terminal");
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
    QByteArray name = commandLine.open(QIODevice::ReadOnly) ? commandLine.readAll() : QByteArray();
    name.replace('\0', ' ');
    return QStringLiteral("process %1 (%2)").arg(pid).arg(QString::fromLocal8Bit(name.trimmed()));
}
}  // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    installOnce();
    // The program makes one; a watcher made anew (in a test) starts anew: what an earlier one
    // heard was its own to deal with.
    if (g_windDownTimerMade.load()) {
        const itimerspec disarmed{};
        ::timer_settime(g_windDownTimer, 0, &disarmed, nullptr);
    }
    g_windingDown = false;
    g_signalsSeen = 0;
    if (g_pipe[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
            return;
        ::fcntl(g_pipe[0], F_SETFL, O_NONBLOCK);
        ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &TerminationSignals::BeginWindDown);

    struct sigaction action {};
    action.sa_sigaction = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    for (int signalNumber : kSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

// The handlers are not put back to the default: what comes after the event loop (the engine
// winding down its helper processes) still belongs to an orderly end, and a first termination
// signal arriving then would otherwise kill the program and lose its exit code. Nothing reads
// the socket any more; its buffer takes what comes, and the rest is dropped. A second signal,
// and the wind-down's limit, still end the program.
TerminationSignals::~TerminationSignals() = default;

void TerminationSignals::BeginWindDown()
{
    armWindDownLimit();
    if (g_stallWindDown) {
        qInfo("Quillmoor: the wind-down stalls (QUILLMOOR_TEST_STALL_WIND_DOWN)");
        for (;;)
            ::pause();
    }
}

void TerminationSignals::readPipe()
{
    Delivery delivery{};
    while (::recv(g_pipe[0], &delivery, sizeof delivery, 0) == sizeof delivery) {
        qInfo("Quillmoor: ending on %s from %s", ::strsignal(delivery.signalNumber),
              qPrintable(describeSender(delivery.sender)));
        emit terminationRequested(delivery.signalNumber);
    }
}
