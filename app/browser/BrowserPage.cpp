#include "BrowserPage.h"

#include "DefaultBrowser.h"
#include "NavigationRule.h"
#include "PageDialogs.h"

#include <QAuthenticator>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineView>

BrowserPage::BrowserPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent)
{
    connect(this, &QWebEnginePage::newWindowRequested, this, &BrowserPage::onNewWindowRequested);
    connect(this, &QWebEnginePage::authenticationRequired, this, [this](const QUrl &url, QAuthenticator *auth) {
        PageDialogs::AskCredentials(dialogParent(), url, auth, false);
    });
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            [this](const QUrl &url, QAuthenticator *auth, const QString &) {
                PageDialogs::AskCredentials(dialogParent(), url, auth, true);
            });
}

QWidget *BrowserPage::dialogParent() const
{
    QWebEngineView *view = QWebEngineView::forPage(this);
    return view ? view->window() : nullptr;
}

bool BrowserPage::MayHandOver(const QUrl &address, bool userInitiated)
{
    return userInitiated && address.isValid() && IsWebAddress(address);
}

void BrowserPage::onNewWindowRequested(QWebEngineNewWindowRequest &request)
{
    // The view never gives up its page for a new window: the address goes to the system's
    // browser, and no window of ours is made (the request is left unadopted).
    if (MayHandOver(request.requestedUrl(), request.isUserInitiated()))
        DefaultBrowser::Open(request.requestedUrl().toString(QUrl::FullyEncoded));
}

void BrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &)
{
}

void BrowserPage::javaScriptAlert(const QUrl &securityOrigin, const QString &msg)
{
    PageDialogs::Alert(dialogParent(), securityOrigin, msg);
}

bool BrowserPage::javaScriptConfirm(const QUrl &securityOrigin, const QString &msg)
{
    return PageDialogs::Confirm(dialogParent(), securityOrigin, msg);
}

bool BrowserPage::javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                                   QString *result)
{
    return PageDialogs::Prompt(dialogParent(), securityOrigin, msg, defaultValue, result);
}
