#include "app/browser/BrowserView.h"

#include "app/browser/BrowserPage.h"
#include "app/browser/DroppedLinks.h"
#include "app/browser/FindBar.h"
#include "app/browser/HistoryCommands.h"
#include "app/browser/FormCompletion.h"
#include "app/browser/FormMemory.h"
#include "app/browser/NavigationRule.h"
#include "app/browser/NoAnswerWatch.h"
#include "app/browser/PagePrinting.h"
#include "app/browser/PageZoom.h"
#include "app/browser/ZoomStore.h"

#include <QEvent>
#include <QLayout>
#include <QVariant>
#include <QUrl>

namespace {

// Set on a bar: the view it belongs to.
constexpr const char *BarOfProperty = "quillmoorBarOf";

}  // namespace

BrowserView::BrowserView(QWidget *parent) : QWebEngineView(parent)
{
    setContextMenuPolicy(Qt::NoContextMenu);
}

// The page is the view's child: it goes with the view, long before the shared profile.
BrowserView::~BrowserView()
{
    // A bar outlives its view by a moment when both go with their window.
    for (QWidget *bar : {m_topBar.data(), m_bottomBar.data()})
        if (bar)
            bar->setProperty(BarOfProperty, QVariant());
}

void BrowserView::Attach(QWebEngineProfile *profile)
{
    auto *page = new BrowserPage(profile, this);
    new NoAnswerWatch(page, NoAnswerWatch::DefaultLimit);
    setPage(page);
    AddCommandHandler(new PagePrinting(this, page));
    // The find bar before the history keys: while it is open, Escape is its own.
    auto *findBar = new FindBar(this);
    AddCommandHandler(findBar);
    SetBar(BarPlace::Bottom, findBar);
    AddCommandHandler(new PageZoom(this, ZoomStore::Of(profile)));
    new DroppedLinks(this);
    // Last: a bar or box of the view (the find bar) takes Escape before it stops a load.
    AddCommandHandler(new HistoryCommands(this));
    if (FormMemory *memory = FormMemory::Of(profile))
        new FormCompletion(this, page, *memory);
}

void BrowserView::NavigateTo(const QString &address)
{
    const std::optional<QString> target = ResolveNavigation(address);
    if (!target)
        return;
    // A page whose script loops on boxes the user stopped holds its process: the command is
    // the user's way out of it.
    if (auto *browserPage = qobject_cast<BrowserPage *>(page()); browserPage && browserPage->LoopsOnStoppedBoxes())
        browserPage->ReplaceLoopingPage(QUrl(*target));
    else
        page()->load(QUrl(*target));
}

bool BrowserView::Perform(PageCommand command)
{
    if (command == PageCommand::None)
        return false;
    for (PageCommandHandler *handler : std::as_const(m_handlers))
        if (handler->Handle(command))
            return true;
    return false;
}

void BrowserView::AddCommandHandler(PageCommandHandler *handler) { m_handlers.append(handler); }

BrowserView *BrowserView::ViewOfBar(const QObject *widget)
{
    return qobject_cast<BrowserView *>(widget->property(BarOfProperty).value<QObject *>());
}

bool BrowserView::TakeKey(const QKeyEvent &event)
{
    for (PageKeyHandler *handler : std::as_const(m_keyHandlers))
        if (handler->TakeKey(event))
            return true;
    return false;
}

bool BrowserView::WantsKey(const QKeyEvent &event) const
{
    for (PageKeyHandler *handler : m_keyHandlers)
        if (handler->WantsKey(event))
            return true;
    return false;
}

void BrowserView::AddKeyHandler(PageKeyHandler *handler) { m_keyHandlers.append(handler); }

void BrowserView::SetBar(BarPlace place, QWidget *bar)
{
    QPointer<QWidget> &slot = place == BarPlace::Top ? m_topBar : m_bottomBar;
    if (slot == bar)
        return;
    if (slot) {
        slot->removeEventFilter(this);
        slot->setProperty(BarOfProperty, QVariant());
    }
    slot = bar;
    if (bar) {
        if (QWidget *holder = parentWidget(); holder && bar->parentWidget() != holder) {
            const bool shown = !bar->isHidden();
            bar->setParent(holder);
            bar->setVisible(shown);
        }
        bar->setProperty(BarOfProperty, QVariant::fromValue<QObject *>(this));
        bar->installEventFilter(this);
    }
    placeBars();
}

void BrowserView::resizeEvent(QResizeEvent *event)
{
    QWebEngineView::resizeEvent(event);
    placeBars();
}

void BrowserView::moveEvent(QMoveEvent *event)
{
    QWebEngineView::moveEvent(event);
    placeBars();
}

bool BrowserView::eventFilter(QObject *watched, QEvent *event)
{
    // A bar shown or hidden gives the page its room back, or takes it.
    if ((watched == m_topBar || watched == m_bottomBar)
        && (event->type() == QEvent::Show || event->type() == QEvent::Hide || event->type() == QEvent::LayoutRequest))
        placeBars();
    return QWebEngineView::eventFilter(watched, event);
}

void BrowserView::placeBars()
{
    // The engine's own widget fills the view through the view's layout: the bars stand over
    // the layout's margins, so the page keeps whole and its scroll bars stay in sight.
    const auto barHeight = [](const QWidget *bar) { return bar && !bar->isHidden() ? bar->sizeHint().height() : 0; };
    const int top = barHeight(m_topBar);
    const int bottom = barHeight(m_bottomBar);
    if (QLayout *pageLayout = layout())
        pageLayout->setContentsMargins(0, top, 0, bottom);
    const auto place = [this](QWidget *bar, int y, int height) {
        const QPoint at = bar->parentWidget() == this ? QPoint(0, y) : mapTo(bar->parentWidget(), QPoint(0, y));
        bar->setGeometry(QRect(at, QSize(width(), height)));
        bar->raise();
    };
    if (m_topBar && top)
        place(m_topBar, 0, top);
    if (m_bottomBar && bottom)
        place(m_bottomBar, height() - bottom, bottom);
}
