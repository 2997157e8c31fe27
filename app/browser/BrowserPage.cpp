#include "app/browser/BrowserPage.h"

#include "app/browser/ErrorPage.h"
#include "app/browser/NavigationRule.h"
#include "app/browser/PageDialogs.h"
#include "app/browser/PressTarget.h"
#include "platform/qt/DefaultBrowser.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <csignal>
#include <utility>

namespace {
// The engine asks about leaving a page through the confirm box, in its own words.
QString engineLeavePageQuestion()
{
    return QCoreApplication::translate(
        "QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved.");
}

// Enough for every frame of a page and its downloads still on their way; an address
// forgotten counts as started by the last press.
constexpr qsizetype NavigationsRemembered = 512;

// Ends an event loop once a window is shown and not minimised.
class WindowBackWatch : public QObject {
public:
    WindowBackWatch(QWidget *window, QEventLoop *loop) : m_window(window), m_loop(loop)
    {
        window->installEventFilter(this);
    }

    static bool Hidden(const QWidget *window) { return !window->isVisible() || window->isMinimized(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() == QEvent::Show || event->type() == QEvent::WindowStateChange) && m_window
            && !Hidden(m_window))
            m_loop->quit();
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_window;
    QEventLoop *m_loop;
};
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
    scripts().insert(PressTarget::Script());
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

void BrowserPage::NoteUserAction()
{
    ++m_userActions;
    ++m_savePermissions;
}

bool BrowserPage::takeUserAction()
{
    if (m_userActionsUsed == m_userActions)
        return false;
    m_userActionsUsed = m_userActions;
    return true;
}

bool BrowserPage::TakeSavePermission(const QUrl &download)
{
    // A download that was no navigation of ours (a link with the download attribute, a
    // script's file) counts as started now.
    const quint64 permission =
        m_permissionAtNavigation.value(download.adjusted(QUrl::RemoveFragment), m_savePermissions);
    if (permission <= m_savePermissionSpent)
        return false;
    m_savePermissionSpent = permission;
    return true;
}

void BrowserPage::handOver(const QUrl &address, bool userInitiated)
{
    // The engine's word that the user asked is not enough: a page keeps that word for seconds
    // after a click and could spend it on one address after another.
    if (MayHandOver(address, userInitiated) && takeUserAction())
        DefaultBrowser::Open(address.toString(QUrl::FullyEncoded));
}

void BrowserPage::handOverIfPressed(const QUrl &address)
{
    // The page answers after the press it noted: the engine's question comes from the same
    // press, and the page deals with its input before with our question.
    QPointer<BrowserPage> page(this);
    runJavaScript(PressTarget::Query(), QWebEngineScript::ApplicationWorld, [page, address](const QVariant &answer) {
        if (page && PressTarget::LandedOn(answer, address))
            page->handOver(address, true);
    });
}

void BrowserPage::onNewWindowRequested(QWebEngineNewWindowRequest &request)
{
    // The view never gives up its page for a new window: the address goes to the system's
    // browser, and no window of ours is made (the request is left unadopted).
    handOver(request.requestedUrl(), request.isUserInitiated());
}

void BrowserPage::SetReloadGate(std::function<bool(const QUrl &, NavigationType)> mayReload)
{
    m_mayReload = std::move(mayReload);
}

bool BrowserPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (isMainFrame && (type == NavigationTypeReload || type == NavigationTypeRedirect) && m_mayReload
        && !m_mayReload(url, type))
        return false;
    const bool byProgram =
        type == NavigationTypeTyped || type == NavigationTypeReload || type == NavigationTypeBackForward;
    if (isMainFrame && type == NavigationTypeTyped)
        ++m_savePermissions;
    if (MayNavigate(url, byProgram, isMainFrame)) {
        // Any navigation may turn out to be a download: it may ask where to save only on a
        // permission it had when it started.
        if (m_permissionAtNavigation.size() >= NavigationsRemembered)
            m_permissionAtNavigation.clear();
        m_permissionAtNavigation.insert(url.adjusted(QUrl::RemoveFragment), m_savePermissions);
        // A press that led the page to another web page is spent: a redirect or a script that
        // follows it cannot hand an address to the desktop on its strength.
        if (isMainFrame && (type == NavigationTypeLinkClicked || type == NavigationTypeFormSubmitted))
            takeUserAction();
        return true;
    }
    // Refused, and the engine opens nothing by itself for a refused address. It asks about an
    // address of another handler only when the page had a user's press, but that press may
    // have been anywhere, long before: a mail address goes on only when the user's own press
    // landed on its link or on its form's submit button, through the same road as new windows.
    if ((type == NavigationTypeLinkClicked || type == NavigationTypeFormSubmitted) && IsMailAddress(url))
        handOverIfPressed(url);
    return false;
}

bool BrowserPage::LoopsOnStoppedBoxes() const
{
    // A script in a loop asks many times a second; one that stopped asking a while ago lets
    // its process show the next page by itself.
    return m_lastStoppedBox.isValid() && m_lastStoppedBox.elapsed() < 1000;
}

void BrowserPage::ReplaceLoopingPage(const QUrl &address)
{
    const qint64 pid = renderProcessPid();
    if (pid <= 0) {
        load(address);
        return;
    }
    m_loadAfterProcessEnds = address;
    m_lastStoppedBox.invalidate();
    ::kill(pid_t(pid), SIGKILL);
}

void BrowserPage::onRenderProcessTerminated(RenderProcessTerminationStatus status)
{
    if (m_loadAfterProcessEnds.isValid()) {
        const QUrl address = std::exchange(m_loadAfterProcessEnds, QUrl());
        QTimer::singleShot(0, this, [this, address] { load(address); });
        return;
    }
    if (status == NormalTerminationStatus)
        return;
    const QUrl shown = IsWebAddress(url()) ? url() : requestedUrl();
    // Not from inside the engine's report of the death: the new page needs a new process.
    QTimer::singleShot(0, this, [this, shown] { ShowProcessGone(shown); });
}

void BrowserPage::ShowProcessGone(const QUrl &address)
{
    setHtml(ErrorPage::Html(address, QStringLiteral("显示此网页的进程意外结束了。")));
}

void BrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &)
{
}

template <typename ShowBox>
bool BrowserPage::guardedBox(ShowBox show)
{
    if (m_boxOpen)
        return false;
    const PageDialogGuard::Showing showing = m_dialogs.Next();
    if (showing == PageDialogGuard::Showing::AnswerCancelled) {
        const QPointer<BrowserPage> self(this);
        m_boxOpen = true;
        holdWhileHidden();
        if (!self)
            return false;
        m_boxOpen = false;
        m_lastStoppedBox.start();
        return false;
    }
    bool optedOut = false;
    m_boxOpen = true;
    show(showing == PageDialogGuard::Showing::ShowWithOptOut ? &optedOut : nullptr);
    m_boxOpen = false;
    m_dialogs.ShownAnswer(optedOut);
    return true;
}

void BrowserPage::holdWhileHidden()
{
    QWidget *window = dialogParent();
    if (!window || !WindowBackWatch::Hidden(window))
        return;
    // The page's process waits for the answer; the program's own loop goes on, as under a
    // shown box. A new page or the page's end lets go of it too, and so does the program's end.
    QEventLoop waiting;
    WindowBackWatch back(window, &waiting);
    const QMetaObject::Connection loads = connect(this, &QWebEnginePage::loadStarted, &waiting, &QEventLoop::quit);
    const QMetaObject::Connection ends =
        connect(this, &QWebEnginePage::renderProcessTerminated, &waiting, &QEventLoop::quit);
    const QMetaObject::Connection gone = connect(this, &QObject::destroyed, &waiting, &QEventLoop::quit);
    waiting.exec();
    disconnect(loads);
    disconnect(ends);
    disconnect(gone);
}

void BrowserPage::javaScriptAlert(const QUrl &securityOrigin, const QString &msg)
{
    guardedBox([&](bool *optOut) { PageDialogs::Alert(dialogParent(), securityOrigin, msg, optOut); });
}

bool BrowserPage::javaScriptConfirm(const QUrl &securityOrigin, const QString &msg)
{
    const bool leavePage = msg == engineLeavePageQuestion();
    // A page whose boxes are not shown must not keep the user from leaving it.
    bool answer = leavePage;
    guardedBox([&](bool *optOut) {
        answer = leavePage ? PageDialogs::LeavePage(dialogParent(), securityOrigin, optOut)
                           : PageDialogs::Confirm(dialogParent(), securityOrigin, msg, optOut);
    });
    return answer;
}

bool BrowserPage::javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                                   QString *result)
{
    bool answer = false;
    guardedBox([&](bool *optOut) {
        answer = PageDialogs::Prompt(dialogParent(), securityOrigin, msg, defaultValue, result, optOut);
    });
    return answer;
}

void BrowserPage::onAuthenticationRequired(const QUrl &url, QAuthenticator *authenticator, bool forProxy)
{
    const QString realm = QStringLiteral("%1|%2|%3").arg(forProxy ? QStringLiteral("proxy") : QStringLiteral("server"),
                                                         url.host(), authenticator->realm());
    bool given = false;
    const bool shown = !m_dialogs.RealmCancelled(realm) && guardedBox([&](bool *optOut) {
        given = PageDialogs::AskCredentials(dialogParent(), url, authenticator, forProxy, optOut);
    });
    if (!shown)
        *authenticator = QAuthenticator();  // no credentials are coming
    else if (!given)
        m_dialogs.CancelRealm(realm);
}
