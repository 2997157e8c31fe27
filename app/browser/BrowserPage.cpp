#include "BrowserPage.h"

#include "DefaultBrowser.h"
#include "ErrorPage.h"
#include "NavigationRule.h"
#include "PageDialogs.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineView>

namespace {
// The engine asks about leaving a page through the confirm box, in its own words.
QString engineLeavePageQuestion()
{
    return QCoreApplication::translate(
        "QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved.");
}
}  // namespace

BrowserPage::BrowserPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent)
{
    connect(this, &QWebEnginePage::newWindowRequested, this, &BrowserPage::onNewWindowRequested);
    connect(this, &QWebEnginePage::authenticationRequired, this, [this](const QUrl &url, QAuthenticator *auth) {
        onAuthenticationRequired(url, auth, false);
    });
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            [this](const QUrl &url, QAuthenticator *auth, const QString &) { onAuthenticationRequired(url, auth, true); });
    connect(this, &QWebEnginePage::loadStarted, this, [this] { m_dialogs.PageLoadStarted(); });
    connect(this, &QWebEnginePage::renderProcessTerminated, this,
            [this](RenderProcessTerminationStatus status, int) { onRenderProcessTerminated(status); });
}

QWidget *BrowserPage::dialogParent() const
{
    QWebEngineView *view = QWebEngineView::forPage(this);
    return view ? view->window() : nullptr;
}

bool BrowserPage::MayHandOver(const QUrl &address, bool userInitiated)
{
    return userInitiated && address.isValid() && (IsWebAddress(address) || IsMailAddress(address));
}

void BrowserPage::NoteUserAction() { ++m_userActions; }

bool BrowserPage::takeUserAction()
{
    if (m_userActionsUsed == m_userActions)
        return false;
    m_userActionsUsed = m_userActions;
    return true;
}

void BrowserPage::handOver(const QUrl &address, bool userInitiated)
{
    // The engine's word that the user asked is not enough: a page keeps that word for seconds
    // after a click and could spend it on one address after another.
    if (MayHandOver(address, userInitiated) && takeUserAction())
        DefaultBrowser::Open(address.toString(QUrl::FullyEncoded));
}

void BrowserPage::onNewWindowRequested(QWebEngineNewWindowRequest &request)
{
    // The view never gives up its page for a new window: the address goes to the system's
    // browser, and no window of ours is made (the request is left unadopted).
    handOver(request.requestedUrl(), request.isUserInitiated());
}

bool BrowserPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    const bool byProgram =
        type == NavigationTypeTyped || type == NavigationTypeReload || type == NavigationTypeBackForward;
    if (MayNavigate(url, byProgram, isMainFrame))
        return true;
    // Refused, and the engine opens nothing by itself for a refused address. It asks about an
    // address of another handler only when the page had a user's press; a mail link clicked
    // by the user is the one such address handed on, through the same road as new windows.
    if (type == NavigationTypeLinkClicked && IsMailAddress(url))
        handOver(url, true);
    return false;
}

void BrowserPage::onRenderProcessTerminated(RenderProcessTerminationStatus status)
{
    if (status == NormalTerminationStatus)
        return;
    const QUrl shown = IsWebAddress(url()) ? url() : requestedUrl();
    // Not from inside the engine's report of the death: the new page needs a new process.
    QPointer<BrowserPage> self(this);
    QTimer::singleShot(0, this, [self, shown] {
        if (self)
            self->ShowProcessGone(shown);
    });
}

void BrowserPage::ShowProcessGone(const QUrl &address)
{
    setHtml(ErrorPage::Html(address, QStringLiteral("显示此网页的进程意外结束了。")));
}

void BrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &)
{
}

void BrowserPage::javaScriptAlert(const QUrl &securityOrigin, const QString &msg)
{
    const PageDialogGuard::Showing showing = m_dialogs.Next();
    if (showing == PageDialogGuard::Showing::AnswerCancelled)
        return;
    bool optedOut = false;
    PageDialogs::Alert(dialogParent(), securityOrigin, msg,
                       showing == PageDialogGuard::Showing::ShowWithOptOut ? &optedOut : nullptr);
    m_dialogs.ShownAnswer(optedOut);
}

bool BrowserPage::javaScriptConfirm(const QUrl &securityOrigin, const QString &msg)
{
    const bool leavePage = msg == engineLeavePageQuestion();
    const PageDialogGuard::Showing showing = m_dialogs.Next();
    if (showing == PageDialogGuard::Showing::AnswerCancelled) {
        // A page whose boxes were stopped must not keep the user from leaving it.
        return leavePage;
    }
    bool optedOut = false;
    bool *offer = showing == PageDialogGuard::Showing::ShowWithOptOut ? &optedOut : nullptr;
    const bool answer = leavePage ? PageDialogs::LeavePage(dialogParent(), securityOrigin, offer)
                                  : PageDialogs::Confirm(dialogParent(), securityOrigin, msg, offer);
    m_dialogs.ShownAnswer(optedOut);
    return answer;
}

bool BrowserPage::javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                                   QString *result)
{
    const PageDialogGuard::Showing showing = m_dialogs.Next();
    if (showing == PageDialogGuard::Showing::AnswerCancelled)
        return false;
    bool optedOut = false;
    const bool answer = PageDialogs::Prompt(dialogParent(), securityOrigin, msg, defaultValue, result,
                                            showing == PageDialogGuard::Showing::ShowWithOptOut ? &optedOut : nullptr);
    m_dialogs.ShownAnswer(optedOut);
    return answer;
}

void BrowserPage::onAuthenticationRequired(const QUrl &url, QAuthenticator *authenticator, bool forProxy)
{
    const QString realm = QStringLiteral("%1|%2|%3").arg(forProxy ? QStringLiteral("proxy") : QStringLiteral("server"),
                                                         url.host(), authenticator->realm());
    if (m_dialogs.RealmCancelled(realm)) {
        *authenticator = QAuthenticator();
        return;
    }
    const PageDialogGuard::Showing showing = m_dialogs.Next();
    if (showing == PageDialogGuard::Showing::AnswerCancelled) {
        *authenticator = QAuthenticator();
        return;
    }
    bool optedOut = false;
    const bool given = PageDialogs::AskCredentials(
        dialogParent(), url, authenticator, forProxy,
        showing == PageDialogGuard::Showing::ShowWithOptOut ? &optedOut : nullptr);
    m_dialogs.ShownAnswer(optedOut);
    if (!given)
        m_dialogs.CancelRealm(realm);
}
