#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QDropEvent;
class QWebEngineView;

// Links dropped on a page from another program open in that page's view, under the rule of
// every other navigation a page's user starts: web addresses only. A dropped file, or an
// address of any other scheme, is refused without a sound, and the page never sees it.
// Drags inside the program's own pages (text into a field) stay the page's; the engine
// itself never opens what is dropped.
class DroppedLinks : public QObject {
    Q_OBJECT
public:
    enum class Answer {
        PageOwn,  // not a link from outside: the page deals with it as usual
        Open,     // a web address: the view opens it
        Refuse,
    };
    struct Decision {
        Answer answer;
        QUrl address;  // what to open
    };
    // What a drop carrying `addresses` (none for a text), from this program or another, does.
    static Decision Decide(const QList<QUrl> &addresses, bool hasAddresses, bool fromThisProgram);

    // The view must have its page already.
    explicit DroppedLinks(QWebEngineView *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QObject *child);
    // The drop event's decision, or PageOwn where the event is not for the page.
    Decision decisionFor(QObject *watched, const QDropEvent *event) const;

    QPointer<QWebEngineView> m_view;
    // A drag from outside that carries addresses: its events are ours to the end, the page
    // has none of them.
    bool m_takingDrag = false;
};
