#pragma once

#include "app/browser/FormEntryStore.h"

#include <QRect>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QWebEngineScript>

#include <optional>

// The script that watches the forms of a page, in the program's own world of the page's main
// frame (out of the page's reach, as PressTarget), and what it reports to the program over a
// web channel that exists in that world only. Everything in a report comes from the page's
// document and is bounded here before anything else looks at it. The script reports only what
// the user did (trusted events): typing into a field, a click or Down in it, leaving it, a
// form submitted; nothing on load.
namespace FormWatch {

// The name the channel's receiver is registered under.
inline constexpr const char *ChannelObjectName = "quillmoorForms";

// The script, with the web channel's client ahead of it.
QWebEngineScript Script();

// The origin (scheme, host, port) entries and logins are kept for; empty for a page that is
// not http or https, which gets nothing.
QString OriginOf(const QUrl &page);

// The field types whose values are remembered: text, search, email, tel, url, number.
bool IsTextLikeType(const QString &type);

// The user typed, clicked or pressed Down in a text field of the top page.
struct FieldReport {
    int token = 0;           // which focus of a field the report belongs to (for a pick)
    QString origin;          // as the page's own world sees its location
    QString name;
    QString value;
    QRect rect;              // the field, in the page's CSS pixels from the viewport's corner
    bool login = false;      // the field is a login form's user name (a password field follows)
    bool composing = false;  // the input method's pre-edit is open: the list waits for the text
};

// A form the user submitted.
struct SubmitReport {
    QString origin;
    QList<FormEntryStore::Field> fields;
    QString user;      // empty unless a password was submitted with a user name
    QString password;
};

enum class ReportKind { None, Field, Leave, Submit };

ReportKind KindOf(const QVariantMap &report);
std::optional<FieldReport> ParseField(const QVariantMap &report);
std::optional<SubmitReport> ParseSubmit(const QVariantMap &report);
// The token of a Leave report.
int LeaveToken(const QVariantMap &report);

// The call (in the program's world) that fills the field of token with value and, for a login,
// its password field with password: only if that focus is still the field's, the field still a
// text field, and the password field still a password field of the same form.
QString FillCall(int token, const QString &value, const std::optional<QString> &password = std::nullopt);

// Limits on what a report may carry.
inline constexpr int MaxFieldsPerReport = 64;
inline constexpr int MaxTextLength = 1000;
inline constexpr int MaxPasswordLength = 1000;

}  // namespace FormWatch
