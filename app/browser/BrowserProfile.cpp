#include "app/browser/BrowserProfile.h"

#include "app/browser/FormMemory.h"
#include "platform/qt/SecretServiceKeyring.h"

#include <QDir>

#include <QWebEngineProfile>
#include <QWebEngineSettings>

BrowserProfile::BrowserProfile(QObject *parent)
    : QObject(parent), m_profile(new QWebEngineProfile(QString::fromLatin1(StorageName)))
{
    // Session cookies too: a portal login is a session cookie, and the program's windows
    // come and go with the tray, so the login must outlast the process.
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    m_profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    QWebEngineSettings *settings = m_profile->settings();
    // A window a page opens without a user's press is never shown (see BrowserPage), and the
    // engine would still build a whole page for each one before asking: a burst of hundreds
    // keeps the page's process busy for minutes. Refused at the start, they cost nothing.
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // The engine asks the page (BrowserPage::acceptNavigationRequest) about an address of
    // another handler only after a user's press, and opens it on the desktop when the page
    // says yes; the page never does.
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowUnknownUrlSchemesFromUserInteraction);
    // The engine's own form filling is not built into it: ours lives with the profile, so
    // removing the profile removes the entries too. Nothing is read or asked for here.
    new FormMemory(QDir(m_profile->persistentStoragePath()).filePath(QStringLiteral("FormEntries")),
                   std::make_unique<SecretServiceKeyring>(), m_profile);
}

BrowserProfile::~BrowserProfile()
{
    delete m_profile;
}
