/*
 * Filters the events of a web view and its child widgets, so that a drag is judged before the
 * page's widget handles it. Every drag enter, move and drop asks decisionFor afresh, and the
 * answer lets the event through, accepts it or swallows it. m_takingDrag carries the last answer
 * over to the leave event, which has no addresses to judge by.
 */
#include "app/browser/DroppedLinks.h"

#include "app/browser/NavigationRule.h"

#include <QChildEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWidget>

DroppedLinks::Decision DroppedLinks::Decide(const QList<QUrl> &addresses, bool hasAddresses, bool fromThisProgram)
{
    if (fromThisProgram || !hasAddresses)
        return {Answer::PageOwn, {}};
    // The data claims addresses but yields none: there is nothing to open, and the page does not
    // get the drop either.
    if (addresses.isEmpty())
        return {Answer::Refuse, {}};
    // One address that fails refuses the whole drop: a web link dragged together with a file opens
    // nothing, while two links that pass open the first.
    for (const QUrl &address : addresses)
        if (!address.isValid() || !IsWebAddress(address) || !MayNavigate(address, false, true))
            return {Answer::Refuse, {}};
    return {Answer::Open, addresses.first()};
}

DroppedLinks::DroppedLinks(QWebEngineView *view) : QObject(view), m_view(view)
{
    // The engine would open a dropped file or any address itself: the drops it still gets
    // (from the program's own pages) open nothing.
    view->page()->settings()->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    // The page's widget is the view's child, made anew when the page changes its process.
    view->installEventFilter(this);
    // Children the view already has send no ChildAdded any more, so they are watched from here.
    for (QObject *child : view->children())
        watch(child);
}

void DroppedLinks::watch(QObject *child)
{
    if (child->isWidgetType())
        child->installEventFilter(this);
}

DroppedLinks::Decision DroppedLinks::decisionFor(QObject *watched, const QDropEvent *event) const
{
    // The view's bars (the find bar) take drops of their own.
    if (!m_view || (watched != m_view && watched != m_view->focusProxy()))
        return {Answer::PageOwn, {}};
    const QMimeData *data = event->mimeData();
    return Decide(data->urls(), data->hasUrls(), event->source() != nullptr);
}

bool DroppedLinks::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (watched == m_view)
            watch(static_cast<QChildEvent *>(event)->child());
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const Decision decision = decisionFor(watched, drop);
        m_takingDrag = decision.answer != Answer::PageOwn;
        if (!m_takingDrag)
            break;
        if (decision.answer == Answer::Refuse) {
            drop->setDropAction(Qt::IgnoreAction);
            drop->ignore();
            if (event->type() == QEvent::Drop)
                m_takingDrag = false;
            return true;
        }
        drop->acceptProposedAction();
        if (event->type() == QEvent::Drop) {
            // No leave event follows a drop, so the drag ends here.
            m_takingDrag = false;
            m_view->page()->load(decision.address);
        }
        return true;
    }
    case QEvent::DragLeave:
        // The page saw nothing of this drag, so its end is kept from it too.
        if (m_takingDrag && m_view && (watched == m_view || watched == m_view->focusProxy())) {
            m_takingDrag = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
