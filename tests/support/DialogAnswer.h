#pragma once

// Answers dialogs from inside their showing without looking for them: a filter on the
// application sees each dialog of the wanted kind being shown and runs the answer as soon as
// the event loop turns, which for a dialog opened with exec() is inside its own modal loop.
// Each dialog is answered once, however often it is shown again; the filter goes with the
// object.

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QScopeGuard>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <utility>

class DialogWatch : public QObject {
public:
    // kind: the dialog's class or one it derives from.
    DialogWatch(const QMetaObject &kind, std::function<void(QWidget *)> answer)
        : m_kind(kind), m_answer(std::move(answer))
    {
        qApp->installEventFilter(this);
    }
    ~DialogWatch() override { qApp->removeEventFilter(this); }

    // How many dialogs were answered.
    int Answered() const { return m_answered; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow() && widget->metaObject()->inherits(&m_kind) && !m_seen.contains(widget)) {
                m_seen.append(widget);
                // Not from inside show(): exec() has not started its loop yet, and a dialog
                // answered there would leave it waiting for good.
                QMetaObject::invokeMethod(
                    this,
                    [this, target = QPointer<QWidget>(widget)] {
                        if (!target)
                            return;
                        ++m_answered;
                        m_answer(target);
                    },
                    Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QMetaObject &m_kind;
    std::function<void(QWidget *)> m_answer;
    QList<QPointer<QWidget>> m_seen;
    int m_answered = 0;
};

// DialogWatch for one dialog class: AnswerDialogs<QFileDialog> answer([&](QFileDialog *d) {...});
template <typename Dialog>
class AnswerDialogs : public DialogWatch {
public:
    explicit AnswerDialogs(std::function<void(Dialog *)> answer)
        : DialogWatch(Dialog::staticMetaObject,
                      [answer = std::move(answer)](QWidget *dialog) { answer(static_cast<Dialog *>(dialog)); })
    {
    }
};

// What became of a dialog checked while it was shown.
struct CheckedDialog {
    bool checked = false;    // it was shown and on the screen, and the check ran to its end
    bool destroyed = false;  // it was gone once open() returned
};

// Calls open(), which shows a Dialog modally, and runs check on that dialog once it is on the
// screen, from inside its showing. The dialog is closed afterwards whatever the check found:
// a failed check must not leave a modal dialog up for the test to hang on.
template <typename Dialog>
CheckedDialog CheckWhileShown(const std::function<void()> &open, const std::function<void(QPointer<Dialog> &)> &check)
{
    CheckedDialog result;
    QPointer<Dialog> dialog;
    AnswerDialogs<Dialog> answer([&](Dialog *shown) {
        dialog = shown;
        const auto closeDialog = qScopeGuard([&] {
            if (dialog)
                dialog->close();
        });
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        check(dialog);
        result.checked = !QTest::currentTestFailed();
    });
    open();
    result.destroyed = answer.Answered() == 1 && !dialog;
    return result;
}
