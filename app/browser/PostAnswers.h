#pragma once

#include <QByteArray>
#include <QList>
#include <QUrl>

// Which entries of a view's history are the answer to a form sent with POST. Reloading such
// an entry, or a step in the history that lands on it, would send the form again (a second
// order, on a purchasing portal), so the view asks the user first. The engine does not say
// how an entry was answered: the view tells it from the main frame's requests, the last of
// which (a redirect's hops each count) is the one a page committed from.
class PostAnswers {
public:
    // A request of the page's main frame, one per hop of a redirect.
    void RequestSent(const QUrl &address, const QByteArray &method);

    // Whether a request of the main frame has gone out since the last load ended: a
    // navigation is under way.
    bool RequestPending() const { return !m_lastRequest.isEmpty(); }

    // A load ended with entry `index` of a history of `count` entries current, at `address`.
    // A new page drops the entries after it (the engine has dropped them too); an entry
    // the page came back to is marked anew by how it was answered this time; a load that
    // ended where it started leaves the entry as it was.
    void Committed(int index, int count, const QUrl &address);

    // Whether entry `index`, now at `address`, is the answer to a POST. An entry the view
    // did not see commit, or one whose address changed since, is not.
    bool AnsweredPost(int index, const QUrl &address) const;

private:
    struct Entry {
        QUrl address;
        bool post = false;
    };
    static QUrl withoutFragment(const QUrl &address);

    QList<Entry> m_entries;
    QUrl m_lastRequest;
    bool m_lastRequestPost = false;
};
