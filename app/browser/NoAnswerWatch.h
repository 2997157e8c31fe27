#pragma once

#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <chrono>

class QWebEngineLoadingInfo;
class QWebEngineNavigationRequest;
class QWebEnginePage;

// Gives up on a server that takes a request and never answers. The engine would wait for it
// for ever, leaving the previous page in the view with no sign that anything is wrong; after
// the limit the request is stopped and an error page naming the address takes its place.
// Only the first answer counts: a page that has arrived but still waits for a picture or a
// script is left alone. The timer runs only while a request waits, never while idle.
class NoAnswerWatch : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds DefaultLimit{30};

    NoAnswerWatch(QWebEnginePage *page, std::chrono::milliseconds limit);

    // The page shown in place of an address whose server gave no answer within the limit.
    static QString ErrorPage(const QUrl &address, std::chrono::milliseconds limit);

private:
    void onNavigationRequested(QWebEngineNavigationRequest &request);
    void onLoadingChanged(const QWebEngineLoadingInfo &info);
    void onLimitReached();
    void stopWaiting();
    void giveUp();

    QWebEnginePage *m_page;
    std::chrono::milliseconds m_limit;
    QTimer m_timer;
    // Which wait an answer from the page's script belongs to: a later navigation starts another.
    quint64 m_wait = 0;
    QUrl m_waitingFor;
    // The time origin of the document shown when the wait began; unknown without a document.
    QVariant m_documentBefore;
};
