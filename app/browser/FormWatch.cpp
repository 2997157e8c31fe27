/*
 * Watches a page's text fields through an injected script, turns the script's reports into bounded
 * values, and builds the call that fills a field in. Script() supplies the watcher; its reports
 * come back as maps that KindOf sorts and that ParseField, ParseSubmit and LeaveToken read. The
 * functions here keep nothing of a report between calls: the current field and its token live in
 * the script. The token of a field report has to be handed back to FillCall, because the script
 * refuses a pick once the field has lost focus, the page has scrolled or another field has become
 * current.
 */
#include "app/browser/FormWatch.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVariantList>

#include <cmath>

namespace FormWatch {

namespace {
// Kept on the window of our own world: the page's scripts see neither the functions nor the
// fields they hold, and the events they listen to are the user's alone (isTrusted).
const char *const Source = R"JS(
(function () {
  'use strict';
  var TEXT_LIKE = {text: 1, search: 1, email: 1, tel: 1, url: 1, number: 1};
  var LIMIT = 1001;
  var channel = null, connecting = false, queue = [];
  var token = 0, current = null, composing = null;

  function post(report) {
    if (channel) { channel.objects.quillmoorForms.Report(report); return; }
    if (queue.length < 8) queue.push(report);
    if (connecting || typeof qt === 'undefined' || !qt.webChannelTransport) return;
    connecting = true;
    new QWebChannel(qt.webChannelTransport, function (opened) {
      channel = opened;
      var waiting = queue;
      queue = [];
      waiting.forEach(post);
    });
  }
  function typeOf(el) {
    return el instanceof HTMLInputElement ? String(el.type || 'text').toLowerCase() : '';
  }
  function markedOff(el) {
    function off(node) {
      return !!node && String(node.getAttribute('autocomplete') || '').trim().toLowerCase() === 'off';
    }
    return off(el) || off(el.form);
  }
  function nameOf(el) { return String(el.name || el.id || '').slice(0, LIMIT); }
  function text(value) { return String(value).slice(0, LIMIT); }
  function inputsAround(el) {
    return el.form ? el.form.elements : document.getElementsByTagName('input');
  }
  // The password field a user-name field belongs to: the next input after it, when that
  // is a password field.
  function passwordAfter(el) {
    var inputs = inputsAround(el), seen = false, count = Math.min(inputs.length, 500);
    for (var i = 0; i < count; i++) {
      var at = inputs[i];
      if (at === el) { seen = true; continue; }
      if (!seen || !(at instanceof HTMLInputElement)) continue;
      var type = typeOf(at);
      if (type === 'password') return at;
      if (TEXT_LIKE[type]) return null;
    }
    return null;
  }
  function shown(el) {
    var box = el.getBoundingClientRect(), style = getComputedStyle(el);
    return box.width >= 2 && box.height >= 2 && box.bottom > 0 && box.right > 0
      && box.top < innerHeight && box.left < innerWidth
      && style.visibility === 'visible' && parseFloat(style.opacity) > 0.1;
  }
  function reportField(el, composing) {
    if (!(el instanceof HTMLInputElement) || !TEXT_LIKE[typeOf(el)] || markedOff(el) || el.readOnly
        || el.disabled || document.activeElement !== el || !nameOf(el) || !shown(el))
      return;
    if (!current || current.field !== el) current = {token: ++token, field: el, password: null};
    current.password = passwordAfter(el);
    var box = el.getBoundingClientRect();
    post({kind: 'field', origin: location.origin, token: current.token, name: nameOf(el), value: text(el.value),
          x: box.left, y: box.top, w: box.width, h: box.height, login: !!current.password, composing: !!composing});
  }
  function leave() {
    if (!current) return;
    post({kind: 'leave', token: current.token});
    current = null;
  }
  addEventListener('input', function (e) {
    if (!e.isTrusted) return;
    composing = e.isComposing ? e.target : null;
    reportField(e.target, e.isComposing);
  }, true);
  // The engine marks the end of an input method's word as no event of the user's: it counts
  // only for the field the user was composing in (known from the user's own input events).
  addEventListener('compositionend', function (e) {
    if (composing && e.target === composing) reportField(e.target, false);
    composing = null;
  }, true);
  addEventListener('keydown', function (e) {
    if (e.isTrusted && e.key === 'ArrowDown' && !e.altKey && !e.ctrlKey && !e.metaKey && !e.shiftKey)
      reportField(e.target, false);
  }, true);
  addEventListener('mousedown', function (e) {
    if (!e.isTrusted || e.button !== 0) return;
    var el = e.target;
    setTimeout(function () { if (document.activeElement === el) reportField(el, false); }, 0);
  }, true);
  addEventListener('focusout', function (e) { if (current && e.target === current.field) leave(); }, true);
  addEventListener('scroll', leave, true);
  addEventListener('pagehide', leave, true);
  addEventListener('submit', function (e) {
    var form = e.target;
    if (!e.isTrusted || !(form instanceof HTMLFormElement)) return;
    var fields = [], user = '', before = null, password = '';
    var elements = form.elements, count = Math.min(elements.length, 500);
    for (var i = 0; i < count; i++) {
      var el = elements[i], type = typeOf(el);
      if (type === 'password') {
        if (!password && el.value) {
          password = text(el.value);
          user = before ? text(before.value) : '';
        }
        continue;
      }
      if (!TEXT_LIKE[type]) continue;
      if (!password) before = el;
      if (!markedOff(el) && fields.length < 64) fields.push([nameOf(el), text(el.value), type]);
    }
    post({kind: 'submit', origin: location.origin, fields: fields, user: password ? user : '', password: user ? password : ''});
  }, true);
  function setValue(el, value) {
    el.value = value;
    el.dispatchEvent(new Event('input', {bubbles: true}));
    el.dispatchEvent(new Event('change', {bubbles: true}));
  }
  window.quillmoorFormFill = function (pickToken, value, password) {
    if (!current || current.token !== pickToken) return false;
    var field = current.field;
    if (!field.isConnected || document.activeElement !== field || !TEXT_LIKE[typeOf(field)]) return false;
    if (typeof password === 'string') {
      // Only the password field the list was shown for, still a password field of the same form.
      var secret = current.password;
      if (!secret || !secret.isConnected || typeOf(secret) !== 'password' || secret.form !== field.form
          || passwordAfter(field) !== secret)
        return false;
      setValue(secret, password);
    }
    setValue(field, value);
    return true;
  };
})();
)JS";

QString channelClient()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Clears ok on failure but does not set it on success, so one flag can gather the results of
// several calls; the caller starts it at true. Text over the limit is still returned whole, so ok
// has to be looked at before the result is used.
QString boundedText(const QVariant &value, int limit, bool *ok)
{
    const QString text = value.toString();
    // The type is tested because toString() would also turn a number or a bool into text. A
    // missing key gives an invalid variant and fails here too.
    if (value.typeId() != QMetaType::QString || text.size() > limit)
        *ok = false;
    return text;
}

// Unlike boundedText, this writes ok both ways, so a good value would hide an earlier failure if
// calls shared a flag without checking it in between.
int boundedCoordinate(const QVariant &value, bool *ok)
{
    const double number = value.toDouble(ok);
    if (!*ok || !std::isfinite(number))
        return *ok = false, 0;
    // Clamped before the cast, since converting a double outside int's range is undefined. 250.7
    // becomes 250 and 1e9 becomes 100000.
    return static_cast<int>(std::clamp(number, -100000.0, 100000.0));
}

// Accepts an origin only in the exact spelling OriginOf produces, so one site cannot be kept under
// several keys. A trailing slash, a capital in the host or an explicit :443 on https makes the two
// texts differ and is refused.
bool validOrigin(const QString &origin)
{
    const QUrl url(origin);
    return !origin.isEmpty() && origin.size() <= 300 && OriginOf(url) == origin;
}
}  // namespace

QWebEngineScript Script()
{
    QWebEngineScript script;
    script.setName(QStringLiteral("quillmoor-form-watch"));
    // The client has to come first: the watcher constructs a QWebChannel when it posts its first
    // report.
    script.setSourceCode(channelClient() + QString::fromLatin1(Source));
    // At document creation the listeners are in place before the page's own scripts run and before
    // the user can type.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    // The fill function is set on this world's window, so the text from FillCall has to be run in
    // the same world to find it.
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    // A frame is another document, perhaps of another origin: it gets nothing.
    script.setRunsOnSubFrames(false);
    return script;
}

QString OriginOf(const QUrl &page)
{
    const QString scheme = page.scheme().toLower();
    if (!page.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || page.host().isEmpty())
        return {};
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    // The encoded host is the ASCII form of an international name, which is also how
    // location.origin spells it, so validOrigin can compare the two.
    QString origin = scheme + QLatin1String("://") + page.host(QUrl::FullyEncoded).toLower();
    // port(defaultPort) yields the default when the address names none, so https with :443 and
    // https without a port share one origin, while :8443 is appended.
    if (page.port(defaultPort) != defaultPort)
        origin += QLatin1Char(':') + QString::number(page.port());
    return origin;
}

// Has to stay in step with TEXT_LIKE in the script: a type added only there would have its fields
// dropped by ParseSubmit. The match is case-sensitive, which works as the script sends types in
// lower case.
bool IsTextLikeType(const QString &type)
{
    static const QStringList types{QStringLiteral("text"), QStringLiteral("search"), QStringLiteral("email"),
                                   QStringLiteral("tel"),  QStringLiteral("url"),    QStringLiteral("number")};
    return types.contains(type);
}

ReportKind KindOf(const QVariantMap &report)
{
    const QString kind = report.value(QStringLiteral("kind")).toString();
    if (kind == QLatin1String("field"))
        return ReportKind::Field;
    if (kind == QLatin1String("leave"))
        return ReportKind::Leave;
    if (kind == QLatin1String("submit"))
        return ReportKind::Submit;
    // A missing or unknown kind ends here, and both parsers then return nothing.
    return ReportKind::None;
}

// One bad text, token or coordinate rejects the whole report, as a suggestion list needs all of
// them; ParseSubmit is more lenient with its rows.
std::optional<FieldReport> ParseField(const QVariantMap &report)
{
    if (KindOf(report) != ReportKind::Field)
        return std::nullopt;
    bool ok = true;
    FieldReport field;
    // Read before the texts because toInt overwrites ok, while boundedText can only clear it.
    field.token = report.value(QStringLiteral("token")).toInt(&ok);
    // The script counts its tokens from 1, which leaves 0 to mean no field.
    ok = ok && field.token > 0;
    field.origin = boundedText(report.value(QStringLiteral("origin")), MaxTextLength, &ok);
    field.name = boundedText(report.value(QStringLiteral("name")), FormEntryStore::MaxNameLength, &ok);
    // The script cuts texts at 1001 characters, one more than MaxTextLength, so an overlong value
    // arrives as too long and is refused instead of passing as a shortened one. Raising the limit
    // here means raising LIMIT there.
    field.value = boundedText(report.value(QStringLiteral("value")), MaxTextLength, &ok);
    // A flag of its own, as boundedCoordinate would set ok back to true after a bad text. Each
    // later coordinate is read only while the earlier ones were good, which keeps a failure from
    // being overwritten.
    bool coordinates = true;
    const int x = boundedCoordinate(report.value(QStringLiteral("x")), &coordinates);
    const int y = coordinates ? boundedCoordinate(report.value(QStringLiteral("y")), &coordinates) : 0;
    const int w = coordinates ? boundedCoordinate(report.value(QStringLiteral("w")), &coordinates) : 0;
    const int h = coordinates ? boundedCoordinate(report.value(QStringLiteral("h")), &coordinates) : 0;
    field.rect = QRect(x, y, std::max(0, w), std::max(0, h));
    field.login = report.value(QStringLiteral("login")).toBool();
    field.composing = report.value(QStringLiteral("composing")).toBool();
    if (!ok || !coordinates || field.name.isEmpty() || !validOrigin(field.origin))
        return std::nullopt;
    return field;
}

std::optional<SubmitReport> ParseSubmit(const QVariantMap &report)
{
    if (KindOf(report) != ReportKind::Submit)
        return std::nullopt;
    bool ok = true;
    SubmitReport submit;
    submit.origin = boundedText(report.value(QStringLiteral("origin")), MaxTextLength, &ok);
    const QVariantList fields = report.value(QStringLiteral("fields")).toList();
    // Checked before the rows are walked. The script stops at 64 fields itself, so a longer list
    // is refused outright.
    if (!ok || !validOrigin(submit.origin) || fields.size() > MaxFieldsPerReport)
        return std::nullopt;
    for (const QVariant &item : fields) {
        const QVariantList row = item.toList();
        // Fresh for each row, so a malformed row is skipped and the others are kept. The size test
        // has to come before at(), which needs an index within the list.
        bool fieldOk = row.size() == 3;
        const QString name = fieldOk ? boundedText(row.at(0), FormEntryStore::MaxNameLength, &fieldOk) : QString();
        const QString value = fieldOk ? boundedText(row.at(1), MaxTextLength, &fieldOk) : QString();
        const QString type = fieldOk ? boundedText(row.at(2), 16, &fieldOk) : QString();
        if (fieldOk && !name.isEmpty() && IsTextLikeType(type))
            submit.fields.append({name, value});
    }
    // Separate from ok, so an unusable login costs only the login and the text fields are still
    // returned.
    bool loginOk = true;
    const QString user = boundedText(report.value(QStringLiteral("user")), MaxTextLength, &loginOk);
    const QString password = boundedText(report.value(QStringLiteral("password")), MaxPasswordLength, &loginOk);
    // A login needs both; a user name of nothing but blanks is no user name.
    if (loginOk && !user.trimmed().isEmpty() && !password.isEmpty() && user.size() <= FormEntryStore::MaxValueLength) {
        // Set together or not at all, so a non-empty user means there is a password as well. The
        // name keeps its surrounding blanks; trimming serves the test alone.
        submit.user = user;
        submit.password = password;
    }
    // Returned even with no fields and no login; callers have to check for both being empty.
    return submit;
}

// Gives 0 for another kind of report or an unreadable token, which matches no field because real
// tokens start at 1.
int LeaveToken(const QVariantMap &report)
{
    return KindOf(report) == ReportKind::Leave ? report.value(QStringLiteral("token")).toInt() : 0;
}

// Passes the values as a JSON array that apply() spreads into arguments, so quotes and backslashes
// in them stay data: token 3 with the value a"b becomes [3,"a\"b"].
QString FillCall(int token, const QString &value, const std::optional<QString> &password)
{
    QJsonArray arguments{token, value};
    // Left out, the third argument is undefined and the script leaves the password field alone; an
    // empty password would still count as a string and be filled in.
    if (password)
        arguments.append(*password);
    // JSON is a script's literal, but for two line separators older parsers end a string at.
    QString data = QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
    // Both characters can occur only inside the JSON strings, where the escape stands for the same
    // character, so the value filled in is unchanged.
    data.replace(QChar(0x2028), QLatin1String("\\u2028")).replace(QChar(0x2029), QLatin1String("\\u2029"));
    // The typeof test makes the call yield false, not an error, where the watcher is absent. A
    // second arg() after this one would also replace place markers such as %2 inside the user's
    // data.
    return QStringLiteral("typeof quillmoorFormFill === 'function' && quillmoorFormFill.apply(null, %1)").arg(data);
}

}  // namespace FormWatch
