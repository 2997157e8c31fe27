// What the form watcher's reports may carry, the origin entries are kept for, and the fill
// call that carries a picked value back into the page's own world.

#include "app/browser/FormWatch.h"

#include <QJSEngine>
#include <QtTest>

#include <limits>

namespace {
// A report that is accepted as it stands. Each row of fieldReport replaces one key in it, so a
// refusal can be blamed on that key alone.
QVariantMap sampleField()
{
    return {{"kind", "field"}, {"origin", "http://www.zorvani.com"}, {"token", 3}, {"name", "part"}, {"value", "st"},
            {"x", 10.5}, {"y", 20}, {"w", 200}, {"h", 24}, {"login", false}, {"composing", false}};
}

// Each field is a list of name, value and input type in that order. The login travels beside the
// list under its own keys.
QVariantMap sampleSubmit()
{
    return {{"kind", "submit"},
            {"origin", "http://www.zorvani.com"},
            {"fields", QVariantList{QVariantList{"username", "alice", "text"}, QVariantList{"part", "steel", "search"}}},
            {"user", "alice"},
            {"password", "s3cret"}};
}
}  // namespace

class FormWatchTest : public QObject {
    Q_OBJECT
private slots:
    void originOfAPage_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("origin");
        QTest::newRow("http") << "http://www.zorvani.com/?PG=LOGIN2" << "http://www.zorvani.com";
        // Port 443 is what https uses anyway, so it is dropped and both spellings share one
        // origin. Port 8080 in the next row is not the default for http and stays.
        QTest::newRow("https, its own port") << "https://www.zorvani.com:443/a" << "https://www.zorvani.com";
        QTest::newRow("another port is another origin") << "http://www.zorvani.com:8080/" << "http://www.zorvani.com:8080";
        QTest::newRow("capitals") << "HTTP://WWW.Zorvani.COM/" << "http://www.zorvani.com";
        // An empty origin is the answer for pages that are not http or https, here and in the rows
        // below.
        QTest::newRow("a local file gets nothing") << "file:///tmp/form.html" << "";
        QTest::newRow("data gets nothing") << "data:text/html,<form>" << "";
        QTest::newRow("blank gets nothing") << "about:blank" << "";
        QTest::newRow("ftp gets nothing") << "ftp://www.zorvani.com/" << "";
    }
    void originOfAPage()
    {
        QFETCH(QString, page);
        QFETCH(QString, origin);
        QCOMPARE(FormWatch::OriginOf(QUrl(page)), origin);
    }

    void fieldReport_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("taken");
        // Writing the same kind again changes nothing, so this row checks the untouched sample. If
        // it fails, the refusals below prove nothing.
        QTest::newRow("as the watcher sends it") << "kind" << QVariant("field") << true;
        QTest::newRow("no name") << "name" << QVariant("") << false;
        QTest::newRow("a name too long") << "name" << QVariant(QString(201, 'n')) << false;
        QTest::newRow("a value too long") << "value" << QVariant(QString(1001, 'v')) << false;
        // A list does not turn into text, so the type is tested and not only the length.
        QTest::newRow("a value that is no text") << "value" << QVariant(QVariantList{1, 2}) << false;
        QTest::newRow("no token") << "token" << QVariant(0) << false;
        QTest::newRow("an origin of no web page") << "origin" << QVariant("null") << false;
        QTest::newRow("an origin with a path") << "origin" << QVariant("http://www.zorvani.com/x") << false;
        // NaN compares false with every number, so a range check alone does not reliably catch it.
        QTest::newRow("a place that is no number") << "x" << QVariant(std::numeric_limits<double>::quiet_NaN()) << false;
        // An enormous but finite number is taken, unlike NaN, and pulled into range: fieldReport
        // checks that y ends at 100000 or less.
        QTest::newRow("a place far off is bounded") << "y" << QVariant(1e300) << true;
    }
    void fieldReport()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(bool, taken);
        QVariantMap report = sampleField();
        // Inserting under a key that is already there replaces its value, so the report keeps its
        // full set of keys.
        report.insert(key, value);
        const auto field = FormWatch::ParseField(report);
        QCOMPARE(field.has_value(), taken);
        // The rows that change the name are all refused, so a field that was taken must still be
        // called "part".
        if (field) {
            QCOMPARE(field->name, "part");
            QVERIFY(field->rect.y() <= 100000);
        }
    }

    void submitKeepsTextFieldsOnly()
    {
        QVariantMap report = sampleSubmit();
        // Text and email stay, password and hidden are dropped by their type. The last entry has
        // no type: it is passed over without spoiling the rest of the report.
        report.insert("fields", QVariantList{QVariantList{"username", "alice", "text"},
                                             QVariantList{"password", "s3cret", "password"},
                                             QVariantList{"token", "x", "hidden"},
                                             QVariantList{"mail", "a@b.cn", "email"},
                                             QVariantList{"broken", "x"}});
        const auto submit = FormWatch::ParseSubmit(report);
        QVERIFY(submit);
        QStringList names;
        for (const auto &field : submit->fields)
            names.append(field.name);
        QCOMPARE(names, (QStringList{"username", "mail"}));
        QCOMPARE(submit->user, "alice");
        // The password survives only under its own key. It must not appear among the fields, which
        // are the part meant for the entries.
        QCOMPARE(submit->password, "s3cret");
    }

    void submitLogin_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("login");
        QTest::newRow("both") << "alice" << "s3cret" << true;
        QTest::newRow("no password") << "alice" << "" << false;
        QTest::newRow("no user name") << "" << "s3cret" << false;
        // Blanks alone do not count as a user name, although the text is not empty.
        QTest::newRow("a blank user name") << "  " << "s3cret" << false;
        QTest::newRow("a user name too long to keep") << QString(201, 'u') << "s3cret" << false;
        QTest::newRow("a password too long") << "alice" << QString(1001, 'p') << false;
    }
    void submitLogin()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, login);
        QVariantMap report = sampleSubmit();
        report.insert("user", user);
        report.insert("password", password);
        const auto submit = FormWatch::ParseSubmit(report);
        // The report is accepted in every row: an unusable login costs the login, not the text
        // fields sent with it.
        QVERIFY(submit);
        // A login exists only when both parts are filled, so emptying either one is enough to call
        // it off.
        QCOMPARE(!submit->user.isEmpty() && !submit->password.isEmpty(), login);
    }

    void submitWithTooManyFieldsIsRefused()
    {
        QVariantList fields;
        // The loop includes the limit itself, which makes one field too many. The whole report is
        // then refused rather than cut down to size.
        for (int i = 0; i <= FormWatch::MaxFieldsPerReport; ++i)
            fields.append(QVariant(QVariantList{QStringLiteral("f%1").arg(i), "x", "text"}));
        QVariantMap report = sampleSubmit();
        report.insert("fields", fields);
        QVERIFY(!FormWatch::ParseSubmit(report));
    }

    // The picked value travels as data: whatever it holds, the page's own world is called
    // with exactly it, and nothing of it runs.
    void fillCallCarriesTheValueAsData_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << "华东机械" << QString();
        QTest::newRow("quotes and a call") << "x\"); ran = true; (\"" << QString();
        QTest::newRow("a closing script tag") << "</script><script>ran = true</script>" << QString();
        // A bare line break ends a JavaScript string literal with a syntax error, so it has to be
        // escaped to arrive unchanged.
        QTest::newRow("line separators") << QString::fromUtf8("a\u2028b\u2029c\nd") << QString();
        // This holds both kinds of quotes, a backslash and a template expression, so it would
        // break out of whichever literal it was pasted into raw.
        QTest::newRow("with a password") << "alice" << "p'\"\\`${ran = true}";
    }
    void fillCallCarriesTheValueAsData()
    {
        QFETCH(QString, value);
        QFETCH(QString, password);
        QJSEngine engine;
        engine.evaluate("var ran = false, got = null;"
                        "function quillmoorFormFill() { got = Array.prototype.slice.call(arguments); return true; }");
        // A null string stands for no password at all, which is different from an empty one. The
        // call must then carry two arguments, not three.
        const std::optional<QString> secret = password.isNull() ? std::nullopt : std::optional<QString>(password);
        const QJSValue result = engine.evaluate(FormWatch::FillCall(7, value, secret));
        QVERIFY2(!result.isError(), qPrintable(result.toString()));
        QVERIFY(!engine.globalObject().property("ran").toBool());
        const QVariantList got = engine.globalObject().property("got").toVariant().toList();
        QVariantList expected{7, value};
        if (secret)
            expected.append(*secret);
        QCOMPARE(got, expected);
    }
};

// QJSEngine needs an application object to exist, and a core application without a display is
// enough.
QTEST_GUILESS_MAIN(FormWatchTest)
#include "tst_form_watch.moc"
