#pragma once

#include "app/browser/BrowserView.h"
#include "app/browser/PostAnswers.h"

#include <QObject>
#include <QPointer>
#include <QWebEnginePage>

class QWebEngineLoadingInfo;

// Back, forward, reload and stop for a view (keys, and the mouse's side buttons), with the
// guard against sending a form again: a reload of a page that answered a POST, or a step in
// the history that lands on one, asks the user first ("重新提交表单？"). The engine would
// resend such a form on a reload without a word.
class HistoryCommands : public QObject, public PageCommandHandler {
    Q_OBJECT
public:
    // The view must have its page already; the handler follows that page.
    explicit HistoryCommands(BrowserView *view);

    bool Handle(PageCommand command) override;

private:
    // Goes `step` entries (-1 back, +1 forward), asking first when the entry answered a POST.
    void step(int step);
    void reload(bool bypassingCache);
    // The user's word to send the form for `address` again.
    bool userResends(const QUrl &address) const;
    void onLoadingChanged(const QWebEngineLoadingInfo &info);
    // Reloads on the user's word; any other reload of a page that answered a POST (the page's
    // own script's) is refused, as the engine would send the form again without a word.
    void permittedReload(bool bypassingCache);
    bool mayReload(const QUrl &address, QWebEnginePage::NavigationType type);

    QPointer<BrowserView> m_view;
    PostAnswers m_postAnswers;
    // A step the user agreed to resend for: should the engine then find the answer gone from
    // its cache, the reload that follows sends the form, as the user said.
    int m_resendAtIndex = -1;
    bool m_reloadPermitted = false;
};
