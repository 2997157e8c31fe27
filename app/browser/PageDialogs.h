#pragma once

#include <QString>
#include <QUrl>

class QAuthenticator;
class QWidget;

// The boxes a page or a web server asks for, shown by us since the engine has none of its
// own here. Their caption names where they come from and never matches the words the
// dialog rule dismisses; the origin is shown in the text.
namespace PageDialogs {

QString Caption();

void Alert(QWidget *parent, const QUrl &origin, const QString &message);
bool Confirm(QWidget *parent, const QUrl &origin, const QString &message);
bool Prompt(QWidget *parent, const QUrl &origin, const QString &message, const QString &defaultValue,
            QString *result);

// A server's request for a user name and password. The password goes only into the
// authenticator: never logged, never stored by us. Cancelling leaves the request unanswered.
void AskCredentials(QWidget *parent, const QUrl &url, QAuthenticator *authenticator, bool forProxy);

}  // namespace PageDialogs
