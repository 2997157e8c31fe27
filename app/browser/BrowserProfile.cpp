#include "BrowserProfile.h"

#include <QWebEngineProfile>

BrowserProfile::BrowserProfile(QObject *parent)
    : QObject(parent), m_profile(new QWebEngineProfile(QString::fromLatin1(StorageName)))
{
    // Session cookies too: a portal login is a session cookie, and the program's windows
    // come and go with the tray, so the login must outlast the process.
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    m_profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
}

BrowserProfile::~BrowserProfile()
{
    delete m_profile;
}
