// An exception that escapes an event handler is shown in the error box, and the program goes on.

#include "platform/qt/GuardedApplication.h"
#include "tests/support/DialogAnswer.h"

#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <stdexcept>

// Throws from inside a button's click handler, once with a std::exception and once with a plain
// int, and checks what the message box says. The data rows pair the kind of exception with the
// expected text. The box is answered from a callback while the click is still being delivered, and
// a second click then shows that events still arrive. main() builds the application object itself,
// since the guard under test is in it.
class ExceptionBoxTest : public QObject {
    Q_OBJECT
private slots:
    void escapedExceptionIsShownAndTheLoopGoesOn_data()
    {
        QTest::addColumn<bool>("standard");
        QTest::addColumn<QString>("text");
        QTest::newRow("std::exception: its message") << true << "服务器的回答无法读取";
        QTest::newRow("anything else: a general message") << false << "未知的错误。";
    }
    void escapedExceptionIsShownAndTheLoopGoesOn()
    {
        QFETCH(bool, standard);
        QFETCH(QString, text);
        QPushButton button(QStringLiteral("press"));
        int pressed = 0;
        connect(&button, &QPushButton::clicked, this, [&] {
            // The first press throws; the second returns here, so it is counted without another
            // box.
            if (++pressed > 1)
                return;
            if (standard)
                throw std::runtime_error(text.toStdString());
            throw 42;
        });
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));

        QString caption, shown;
        bool answered = false;
        // Must be in place before the click, because the box is answered before mouseClick()
        // returns.
        AnswerDialogs<QMessageBox> answer([&](QMessageBox *box) {
            caption = box->windowTitle();
            shown = box->text();
            answered = true;
            box->accept();
        });
        QTest::mouseClick(&button, Qt::LeftButton);  // the handler throws inside the press's delivery
        QVERIFY(answered);
        QCOMPARE(caption, QStringLiteral("Quillmoor"));
        QCOMPARE(shown, text);

        // The button and the loop go on.
        QVERIFY(button.isVisible());
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(pressed, 2);
    }
};

int main(int argc, char *argv[])
{
    GuardedApplication application(argc, argv, QStringLiteral("Quillmoor"));
    ExceptionBoxTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_exception_box.moc"
