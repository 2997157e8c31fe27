#include "platform/qt/TerminationSignals.h"

#include <QFile>
#include <QSocketNotifier>
#include <QtDebug>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_pipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

struct Delivery {
    int signalNumber;
    pid_t sender;
};

extern "C" void onTerminationSignal(int signalNumber, siginfo_t *info, void *)
{
    const int savedErrno = errno;
    const Delivery delivery{signalNumber, info ? info->si_pid : 0};
    // One datagram per signal, so a reader never sees half of one; a full socket drops it.
    [[maybe_unused]] const ssize_t written = ::send(g_pipe[1], &delivery, sizeof delivery, MSG_DONTWAIT);
    errno = savedErrno;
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
    if (g_pipe[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
            return;
        ::fcntl(g_pipe[0], F_SETFL, O_NONBLOCK);
        ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);

    struct sigaction action {};
    action.sa_sigaction = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    for (int signalNumber : kSignals)
        ::sigaction(signalNumber, &action, nullptr);
}

// The handlers are not put back to the default: what comes after the event loop (the engine
// winding down its helper processes) still belongs to an orderly end, and a termination
// signal arriving then would otherwise kill the program and lose its exit code. Nothing reads
// the socket any more; its buffer takes what comes, and the rest is dropped.
TerminationSignals::~TerminationSignals() = default;

void TerminationSignals::readPipe()
{
    Delivery delivery{};
    while (::recv(g_pipe[0], &delivery, sizeof delivery, 0) == sizeof delivery) {
        qInfo("Quillmoor: ending on %s from %s", ::strsignal(delivery.signalNumber),
              qPrintable(describeSender(delivery.sender)));
        emit terminationRequested(delivery.signalNumber);
    }
}
