// What Qt and the engine print on every start without a fault behind it stays off standard
// error; every other message goes on as before.

#include "platform/qt/QuietStart.h"

#include <QLoggingCategory>
#include <QtTest>

namespace {
QStringList g_passed;

void record(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    g_passed.append(QStringLiteral("%1: %2").arg(QString::fromLatin1(context.category ? context.category : "?"), message));
}
}  // namespace

class QuietStartTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // As the handler before it: what the filter passes on arrives here.
        qInstallMessageHandler(record);
        InstallQuietStart();
    }

    void onlyTheKnownHarmlessLinesAreDropped()
    {
        g_passed.clear();
        qWarning("QXcbIntegration: Cannot create platform OpenGL context, neither GLX nor EGL are enabled");
        qWarning("No suitable graphics backend found\n");
        qWarning("No suitable graphics backend found, and something else");
        qWarning("QXcbConnection: XCB error: 3 (BadWindow)");
        qCritical("No suitable graphics backend found");
        QCOMPARE(g_passed, (QStringList{"default: No suitable graphics backend found, and something else",
                                        "default: QXcbConnection: XCB error: 3 (BadWindow)",
                                        "default: No suitable graphics backend found"}));
    }

    void theEnginesStartUpReportIsOffAndItsWarningsAreNot()
    {
        g_passed.clear();
        const QLoggingCategory engineContext("qt.webenginecontext");
        QVERIFY(!engineContext.isInfoEnabled());
        QVERIFY(engineContext.isWarningEnabled());
        qCWarning(engineContext, "a real warning");
        QCOMPARE(g_passed, QStringList{"qt.webenginecontext: a real warning"});
    }
};

QTEST_GUILESS_MAIN(QuietStartTest)
#include "tst_quiet_start.moc"
