#pragma once

#include <QFrame>
#include <QPointer>

class QLabel;
class QPushButton;

// The question above the page after a login was submitted: remember the password, update a
// changed one, or never ask for this site. A bar of the window, never a dialog of the page and
// never modal: the page goes on while it stands.
class SaveLoginBar : public QFrame {
    Q_OBJECT
public:
    enum class Answer { Remember, NotNow, Never };

    // parent: the view's parent (see BrowserView::SetBar); page: what takes the keyboard back
    // when the bar goes.
    SaveLoginBar(QWidget *parent, QWidget *page);

    // Shows the question for a login of user on host; update: the password of a remembered
    // user changed.
    void Ask(const QString &host, const QString &user, bool update);
    QString Question() const;
    // The keyboard's way into the bar: its first button takes the focus.
    void FocusFirstButton();

signals:
    void Answered(SaveLoginBar::Answer answer);

private:
    void answer(Answer answer);

    QPointer<QWidget> m_page;
    QLabel *m_question;
    QPushButton *m_remember;
    QPushButton *m_notNow;
    QPushButton *m_never;
};
