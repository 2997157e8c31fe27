#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWebEngineScript>

// Where the user's own last press in a page landed: a mail link or a form's submit button.
// A script in a world of our own, out of the page's reach, notes the link or form of each
// press that the engine marks as the user's (a mouse press or a key, never a script's click);
// any later press of the user's puts it aside. The page is asked after the engine has asked
// to go to a mail address: the address goes on only when it is the one the press landed on.
namespace PressTarget {

// The script for the page's main frame.
QWebEngineScript Script();

// What the page is asked (QWebEngineScript::ApplicationWorld); its answer goes to LandedOn.
QString Query();

// Whether the press the page noted asked for this address: a link's address exactly, a
// form's address with the form's fields (the query) left aside.
bool LandedOn(const QVariant &answer, const QUrl &address);

}  // namespace PressTarget
