#pragma once

// A session bus of the test's own: a dbus-daemon with a minimal configuration (no service
// directories, so nothing is ever started on demand), made the process's session bus, and
// ended with the test. Make it before the application object, which may look at the bus.

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

class PrivateSessionBus {
public:
    PrivateSessionBus()
    {
        const QString config = m_dir.filePath("session.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write("<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                   "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
        file.close();

        int out[2];
        if (::pipe(out) != 0)
            return;
        const std::string configArgument = "--config-file=" + config.toStdString();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            ::execlp("dbus-daemon", "dbus-daemon", configArgument.c_str(), "--nofork", "--print-address=1",
                     static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // The daemon prints its address once it listens.
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            m_address.append(c);
        ::close(out[0]);
        if (!m_address.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_address);
    }
    ~PrivateSessionBus()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    bool isRunning() const { return m_pid > 0 && !m_address.isEmpty(); }
    QString address() const { return QString::fromLocal8Bit(m_address); }

private:
    QTemporaryDir m_dir;
    pid_t m_pid = -1;
    QByteArray m_address;
};

// A GUI test's main() on a session bus of its own, made before the application object.
#define QUILLMOOR_SESSION_BUS_TEST_MAIN(TestClass)                                                                     \
    int main(int argc, char *argv[])                                                                                   \
    {                                                                                                                  \
        PrivateSessionBus bus;                                                                                         \
        if (!bus.isRunning()) {                                                                                        \
            std::fprintf(stderr, "dbus-daemon does not start\n");                                                      \
            return 1;                                                                                                  \
        }                                                                                                              \
        QApplication app(argc, argv);                                                                                  \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
