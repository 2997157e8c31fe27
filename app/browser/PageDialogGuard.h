#pragma once

#include <QSet>
#include <QString>

// How many of its boxes a page may show: the rule that keeps a page from holding the user in a
// loop of boxes. It counts per page load (a new navigation starts afresh):
//  - the first box of a load is shown as it is;
//  - from the second on, the box offers to stop the page's boxes; once the user takes that
//    offer, the page's further boxes are answered as cancelled without being shown;
//  - after the user cancels a server's log-in prompt, the same realm is not asked again.
class PageDialogGuard {
public:
    enum class Showing { Show, ShowWithOptOut, AnswerCancelled };

    // A new page load: every count and choice of the one before is forgotten.
    void PageLoadStarted();

    // Before a box: whether and how to show it. Call ShownAnswer after a box that was shown.
    Showing Next();
    void ShownAnswer(bool optedOut);

    // The log-in prompt's realm, named by whoever asks (host, realm, proxy or not).
    bool RealmCancelled(const QString &realm) const;
    void CancelRealm(const QString &realm);

private:
    int m_shown = 0;
    bool m_optedOut = false;
    QSet<QString> m_cancelledRealms;
};
