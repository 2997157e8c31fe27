#include "platform/qt/TerminationSignals.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

class TerminationSignalsTest : public QObject {
    Q_OBJECT
private slots:
    void aSignalArrivesOnTheEventLoop_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("a service manager's stop") << int(SIGTERM);
        QTest::newRow("Ctrl+C") << int(SIGINT);
        QTest::newRow("the terminal closed") << int(SIGHUP);
    }

    void aSignalArrivesOnTheEventLoop()
    {
        QFETCH(int, signalNumber);
        TerminationSignals watcher;
        QSignalSpy requested(&watcher, &TerminationSignals::terminationRequested);
        ::kill(::getpid(), signalNumber);
        QVERIFY(requested.wait(10000));
        QCOMPARE(requested.takeFirst().value(0).toInt(), signalNumber);
        QVERIFY(!requested.wait(200));  // one signal, one request
    }

    void aSignalWhileTheProgramWindsDownDoesNotKillIt()
    {
        // In a child, so that a fault ends the child, not the test: the watcher made and gone
        // as at the end of the program, then a late SIGTERM.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            { TerminationSignals watcher; }
            ::kill(::getpid(), SIGTERM);
            ::_exit(7);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(!WIFSIGNALED(status), "killed by the late signal");
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 7);
    }
};

QTEST_GUILESS_MAIN(TerminationSignalsTest)
#include "tst_termination_signals.moc"
