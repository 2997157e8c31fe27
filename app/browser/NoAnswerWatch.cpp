#include "app/browser/NoAnswerWatch.h"

#include "app/browser/ErrorPage.h"
#include "app/browser/NavigationRule.h"

#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNavigationRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>

namespace {
// Asked in the program's own script world, which the page's scripts can neither see nor alter.
// A document's time origin is fixed when it is made, so a new value means the server answered.
const QString DocumentOrigin = QStringLiteral("performance.timeOrigin");
const QString ShownDocument = QStringLiteral("[performance.timeOrigin, location.href]");

// A jump to a fragment of the shown address stays in its document; the same address without
// one loads it again.
bool WithinDocument(const QUrl &target, const QUrl &shown)
{
    return target.hasFragment() && target.adjusted(QUrl::RemoveFragment) == shown.adjusted(QUrl::RemoveFragment);
}
}  // namespace

NoAnswerWatch::NoAnswerWatch(QWebEnginePage *page, std::chrono::milliseconds limit)
    : QObject(page), m_page(page), m_limit(limit)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(limit);
    connect(&m_timer, &QTimer::timeout, this, &NoAnswerWatch::onLimitReached);
    // Every navigation of the page passes here, also one that starts while the page before it
    // is still loading, when the engine reports no new start.
    connect(page, &QWebEnginePage::navigationRequested, this, &NoAnswerWatch::onNavigationRequested);
    connect(page, &QWebEnginePage::loadingChanged, this, &NoAnswerWatch::onLoadingChanged);
    // A download ends the navigation without a new document.
    connect(page->profile(), &QWebEngineProfile::downloadRequested, this, [this](QWebEngineDownloadRequest *download) {
        if (download->page() == m_page)
            stopWaiting();
    });
}

void NoAnswerWatch::onNavigationRequested(QWebEngineNavigationRequest &request)
{
    if (!request.isMainFrame())
        return;
    // Only a server can leave a request unanswered, and a jump within the shown page asks none;
    // any other address replaces the one waited for.
    if (!IsWebAddress(request.url())) {
        stopWaiting();
        return;
    }
    if (WithinDocument(request.url(), m_page->url()))
        return;
    m_waitingFor = request.url();
    m_timer.start();
    // A redirect is the answer of the first server; the wait goes on for the next one, and the
    // document to compare with is still the one shown before the first request.
    if (request.navigationType() == QWebEngineNavigationRequest::RedirectNavigation)
        return;
    const quint64 wait = ++m_wait;
    m_documentBefore = QVariant();
    // Before the first document there is nothing to compare with: a page still blank at the
    // limit is one that had no answer. Not asking spares the page's process a script world
    // for the empty document while it starts.
    if (m_page->url().isEmpty())
        return;
    // The question reaches the page's process before any answer to the navigation can, so it
    // is answered by the document that was shown when the request was made.
    m_page->runJavaScript(DocumentOrigin, QWebEngineScript::ApplicationWorld, [this, wait](const QVariant &origin) {
        if (wait == m_wait)
            m_documentBefore = origin;
    });
}

void NoAnswerWatch::onLoadingChanged(const QWebEngineLoadingInfo &info)
{
    // The page's load ended: whatever was asked has its answer or the engine's error page.
    if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
        stopWaiting();
}

void NoAnswerWatch::stopWaiting()
{
    m_timer.stop();
    ++m_wait;
}

void NoAnswerWatch::onLimitReached()
{
    const quint64 wait = m_wait;
    m_page->runJavaScript(ShownDocument, QWebEngineScript::ApplicationWorld, [this, wait](const QVariant &shown) {
        // The wait ended or a redirect started it again while the question was out, or no
        // answer came from the page's process (it is gone, or the page goes with the view):
        // nothing to tell the view now.
        const QVariantList document = shown.toList();
        if (wait != m_wait || m_timer.isActive() || document.size() != 2)
            return;
        const bool blank = document.value(1).toString() == QLatin1String("about:blank");
        const bool unchanged = m_documentBefore.isValid() && document.value(0) == m_documentBefore;
        if (blank || unchanged)
            giveUp();
    });
}

void NoAnswerWatch::giveUp()
{
    stopWaiting();
    m_page->triggerAction(QWebEnginePage::Stop);
    m_page->setHtml(ErrorPage(m_waitingFor, m_limit));
}

QString NoAnswerWatch::ErrorPage(const QUrl &address, std::chrono::milliseconds limit)
{
    const QString host = address.host();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
    return ErrorPage::Html(address, QStringLiteral("服务器 %1 在 %2 秒内没有应答。")
                                        .arg(host.isEmpty() ? address.toDisplayString() : host,
                                             QString::number(seconds)));
}
