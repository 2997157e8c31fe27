#pragma once

#include <QApplication>
#include <QString>

// The program's application object: an exception that escapes an event handler is shown in
// an error box captioned with the program's name, and the event loop goes on, the window
// staying as it was. Exceptions must not travel on through Qt's event loop.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int &argc, char **argv, const QString &caption);

    bool notify(QObject *receiver, QEvent *event) override;

    // Shows message in the error box (while one is open, further messages go to stderr).
    void ShowException(const QString &message);

private:
    QString m_caption;
    bool m_showing = false;
};
