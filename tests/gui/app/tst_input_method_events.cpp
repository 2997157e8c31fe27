// What an input method sends (its queries for where the caret is, the pre-edit, the committed
// text) goes through the program's own key and focus handling untouched: sent through the
// application, so that the BrowserHostFilter installed on it sees every event first, as it
// does in the program, with a Ctrl-shortcut list that takes in every letter and the space.

#include "app/browser/BrowserHostFilter.h"
#include "app/browser/BrowserProfile.h"
#include "app/browser/BrowserView.h"
#include "app/browser/PageDialogs.h"
#include "tests/support/DialogAnswer.h"
#include "tests/support/GuiTestEnvironment.h"

#include <QApplication>
#include <QAuthenticator>
#include <QDialog>
#include <QInputDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QtTest>

#include <memory>

namespace {
const QString Composing = QStringLiteral("zhong'guo");
const QString Committed = QStringLiteral("中国");

// The input method's part: where the caret is (the candidate window goes next to it), the
// pre-edit while a word is composed, then the chosen characters. Returns the caret's
// rectangle in the target's coordinates, or an empty one when the target takes no input.
QRect typeThroughInputMethod(QObject *target, bool commit = true)
{
    QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImCursorRectangle);
    QApplication::sendEvent(target, &query);
    if (!query.value(Qt::ImEnabled).toBool())
        return {};
    QInputMethodEvent preedit(Composing, {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, Composing.size(), 1)});
    QApplication::sendEvent(target, &preedit);
    if (commit) {
        QInputMethodEvent done;
        done.setCommitString(Committed);
        QApplication::sendEvent(target, &done);
    }
    return query.value(Qt::ImCursorRectangle).toRect();
}

QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    // Shared with the callback: after a timeout the answer may still come, or come empty when
    // the page is destroyed, long after this function returned.
    struct Answer {
        QVariant value;
        bool done = false;
    };
    auto answer = std::make_shared<Answer>();
    page->runJavaScript(script, [answer](const QVariant &value) {
        answer->value = value;
        answer->done = true;
    });
    if (!QTest::qWaitFor([&] { return answer->done; }, 10000))
        return QStringLiteral("<no answer>");
    return answer->value;
}

}  // namespace

class InputMethodEventsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_browsing = std::make_unique<BrowserProfile>();
        m_window = std::make_unique<QWidget>();
        m_window->resize(640, 400);
        auto *layout = new QVBoxLayout(m_window.get());
        m_view = new BrowserView(m_window.get());
        m_view->Attach(m_browsing->profile());
        m_view->DisableCtrlShortcuts = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ");
        layout->addWidget(m_view);
        m_filter = std::make_unique<BrowserHostFilter>(m_window.get(), QIcon());
        qApp->installEventFilter(m_filter.get());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void cleanupTestCase()
    {
        qApp->removeEventFilter(m_filter.get());
        m_window.reset();
        m_browsing.reset();
    }

    void pageFieldShowsThePreeditAtTheCaretAndTakesTheCommit()
    {
        QSignalSpy loaded(m_view, &QWebEngineView::loadFinished);
        m_view->page()->setHtml(QStringLiteral("<body style='margin:0'><p>名称</p>"
                                               "<input id='f' style='margin:40px;width:300px;height:30px'></body>"),
                                QUrl(QStringLiteral("http://www.zorvani.com/")));
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 20000);
        QVERIFY(loaded.first().first().toBool());
        m_view->setFocus();
        evaluate(m_view->page(), QStringLiteral("document.getElementById('f').focus()"));
        QWidget *page = m_view->focusProxy();
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->hasFocus(), 5000);
        // The page's focus reaches the program a moment after the script has run.
        QTRY_VERIFY_WITH_TIMEOUT(page->inputMethodQuery(Qt::ImEnabled).toBool(), 10000);

        const QRect caret = typeThroughInputMethod(page, false);
        QVERIFY2(caret.height() > 0, "the page asked for no input method");
        const QVariantList box = evaluate(m_view->page(), QStringLiteral(
            "var r = document.getElementById('f').getBoundingClientRect(); [r.left, r.top, r.right, r.bottom]"))
                                     .toList();
        QCOMPARE(box.size(), 4);
        const double zoom = m_view->zoomFactor();
        const QRectF field(QPointF(box[0].toDouble() * zoom, box[1].toDouble() * zoom),
                           QPointF(box[2].toDouble() * zoom, box[3].toDouble() * zoom));
        QVERIFY2(field.adjusted(-2, -2, 2, 2).contains(caret.center()),
                 qPrintable(QStringLiteral("caret %1,%2 outside the field").arg(caret.center().x()).arg(caret.center().y())));
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(m_view->page(), QStringLiteral("document.getElementById('f').value")).toString(),
                                  Composing, 5000);

        QInputMethodEvent done;
        done.setCommitString(Committed);
        QApplication::sendEvent(page, &done);
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(m_view->page(), QStringLiteral("document.getElementById('f').value")).toString(),
                                  Committed, 5000);
    }

    void ownDialogFieldsTakeTheCommit()
    {
        // The page's prompt box and the server's log-in prompt, both in front of the main
        // window, where the dialog rule of the filter works on them.
        QRect caret;
        AnswerDialogs<QDialog> answer([&](QDialog *dialog) {
            const auto answerDialog = qScopeGuard([dialog] { dialog->accept(); });
            // The field takes the focus when the dialog comes up.
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QLineEdit *>(dialog->focusWidget()), 5000);
            caret = typeThroughInputMethod(dialog->focusWidget());
            if (auto *password = dialog->findChild<QLineEdit *>(QStringLiteral("password")))
                password->setText(QStringLiteral("pw"));
        });
        QString value;
        QVERIFY(PageDialogs::Prompt(m_window.get(), QUrl(QStringLiteral("http://www.zorvani.com/")),
                                    QStringLiteral("名称"), QString(), &value));
        QCOMPARE(value, Committed);
        QVERIFY2(caret.height() > 0, "the prompt box's field asked for no input method");

        caret = QRect();
        QAuthenticator credentials;
        PageDialogs::AskCredentials(m_window.get(), QUrl(QStringLiteral("http://www.zorvani.com/")), &credentials, false);
        QCOMPARE(credentials.user(), Committed);
        QVERIFY2(caret.height() > 0, "the log-in prompt's field asked for no input method");
    }

private:
    std::unique_ptr<BrowserProfile> m_browsing;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<BrowserHostFilter> m_filter;
    BrowserView *m_view = nullptr;
};

QUILLMOOR_GUI_TEST_MAIN(InputMethodEventsTest)
#include "tst_input_method_events.moc"
