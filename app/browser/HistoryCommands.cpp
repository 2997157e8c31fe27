#include "app/browser/HistoryCommands.h"

#include "app/browser/BrowserPage.h"
#include "app/browser/PageDialogs.h"

#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

#include <utility>

namespace {
// Tells the history commands how each page of the main frame was asked for. Runs on the
// program's thread (the engine calls interceptors there since Qt 6), and changes nothing.
class MainFrameRequests : public QWebEngineUrlRequestInterceptor {
public:
    MainFrameRequests(PostAnswers *answers, QObject *parent)
        : QWebEngineUrlRequestInterceptor(parent), m_answers(answers)
    {
    }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
            m_answers->RequestSent(info.requestUrl(), info.requestMethod());
    }

private:
    PostAnswers *m_answers;
};

// The engine's answer when a step in the history needs a page it may only take from its cache
// (a POST's answer) and the cache has none.
constexpr int CacheMissError = -400;
}  // namespace

HistoryCommands::HistoryCommands(BrowserView *view) : QObject(view), m_view(view)
{
    QWebEnginePage *page = view->page();
    page->setUrlRequestInterceptor(new MainFrameRequests(&m_postAnswers, this));
    connect(page, &QWebEnginePage::loadingChanged, this, &HistoryCommands::onLoadingChanged);
    if (auto *browserPage = qobject_cast<BrowserPage *>(page))
        browserPage->SetReloadGate(
            [this](const QUrl &address, QWebEnginePage::NavigationType type) { return mayReload(address, type); });
}

bool HistoryCommands::Handle(PageCommand command)
{
    switch (command) {
    case PageCommand::Back:
        step(-1);
        return true;
    case PageCommand::Forward:
        step(+1);
        return true;
    case PageCommand::Reload:
        reload(false);
        return true;
    case PageCommand::ReloadBypassingCache:
        reload(true);
        return true;
    case PageCommand::Stop:
        // Escape on a page that is not loading is the page's own key.
        if (!m_view->page()->isLoading())
            return false;
        m_view->page()->triggerAction(QWebEnginePage::Stop);
        return true;
    default:
        return false;
    }
}

void HistoryCommands::step(int step)
{
    QWebEngineHistory *history = m_view->page()->history();
    const int target = history->currentItemIndex() + step;
    if (target < 0 || target >= history->count())
        return;
    const QUrl address = history->itemAt(target).url();
    if (m_postAnswers.AnsweredPost(target, address)) {
        if (!userResends(address))
            return;
        m_resendAtIndex = target;
    }
    m_view->page()->triggerAction(step < 0 ? QWebEnginePage::Back : QWebEnginePage::Forward);
}

void HistoryCommands::reload(bool bypassingCache)
{
    QWebEnginePage *page = m_view->page();
    QWebEngineHistory *history = page->history();
    if (m_postAnswers.AnsweredPost(history->currentItemIndex(), page->url()) && !userResends(page->url()))
        return;
    m_resendAtIndex = -1;
    permittedReload(bypassingCache);
}

void HistoryCommands::permittedReload(bool bypassingCache)
{
    m_reloadPermitted = true;
    m_view->page()->triggerAction(bypassingCache ? QWebEnginePage::ReloadAndBypassCache : QWebEnginePage::Reload);
}

bool HistoryCommands::mayReload(const QUrl &address, QWebEnginePage::NavigationType type)
{
    QWebEnginePage *page = m_view->page();
    const bool onPostAnswer = m_postAnswers.AnsweredPost(page->history()->currentItemIndex(), page->url());
    if (type == QWebEnginePage::NavigationTypeReload)
        return std::exchange(m_reloadPermitted, false) || !onPostAnswer;
    // A server's redirect comes inside a navigation whose request has gone out; a script's
    // reload is a navigation of its own, to the page's own address, which would send the
    // form again.
    return m_postAnswers.RequestPending() || !onPostAnswer
        || address.adjusted(QUrl::RemoveFragment) != page->url().adjusted(QUrl::RemoveFragment);
}

bool HistoryCommands::userResends(const QUrl &address) const
{
    return PageDialogs::Resubmit(m_view->window(), address);
}

void HistoryCommands::onLoadingChanged(const QWebEngineLoadingInfo &info)
{
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
        return;
    QWebEnginePage *page = m_view->page();
    QWebEngineHistory *history = page->history();
    const int index = history->currentItemIndex();
    m_postAnswers.Committed(index, history->count(), page->url());
    const int resendAt = std::exchange(m_resendAtIndex, -1);
    if (resendAt == index && info.status() == QWebEngineLoadingInfo::LoadFailedStatus
        && info.errorCode() == CacheMissError && m_postAnswers.AnsweredPost(index, page->url()))
        permittedReload(false);
}
