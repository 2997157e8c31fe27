#pragma once

#include <QString>
#include <QUrl>

class QAuthenticator;
class QWidget;

// The boxes a page or a web server asks for, shown by us since the engine has none of its
// own here. Their caption names where they come from and never matches the words the
// dialog rule dismisses; the origin is shown in the text. Each is modal to its own window
// only, so the tray icon, its menu and the program's other windows stay usable.
// optOut: when given, the box offers to stop the page's further boxes and tells whether the
// user took the offer.
namespace PageDialogs {

QString Caption();

void Alert(QWidget *parent, const QUrl &origin, const QString &message, bool *optOut = nullptr);
bool Confirm(QWidget *parent, const QUrl &origin, const QString &message, bool *optOut = nullptr);
bool Prompt(QWidget *parent, const QUrl &origin, const QString &message, const QString &defaultValue,
            QString *result, bool *optOut = nullptr);
// The question before a page that asked for it is left: true to leave.
bool LeavePage(QWidget *parent, const QUrl &origin, bool *optOut = nullptr);

// The program's question before a page that answered a form is asked for again (a reload, a
// step in the history): true when the user chose to send the form again. Captioned with the
// question itself, "重新提交表单？".
bool Resubmit(QWidget *parent, const QUrl &address);

// A server's request for a user name and password; true when the user gave them. The password
// goes only into the authenticator: never logged, never stored by us. Cancelling leaves the
// request unanswered (a null authenticator).
bool AskCredentials(QWidget *parent, const QUrl &url, QAuthenticator *authenticator, bool forProxy,
                    bool *optOut = nullptr);

}  // namespace PageDialogs
