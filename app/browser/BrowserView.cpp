#include "app/browser/BrowserView.h"

#include "app/browser/BrowserPage.h"
#include "app/browser/NavigationRule.h"
#include "app/browser/NoAnswerWatch.h"
#include "app/browser/PagePrinting.h"

#include <QEvent>
#include <QLayout>
#include <QUrl>

BrowserView::BrowserView(QWidget *parent) : QWebEngineView(parent)
{
    setContextMenuPolicy(Qt::NoContextMenu);
}

// The page is the view's child: it goes with the view, long before the shared profile.
BrowserView::~BrowserView() = default;

void BrowserView::Attach(QWebEngineProfile *profile)
{
    auto *page = new BrowserPage(profile, this);
    new NoAnswerWatch(page, NoAnswerWatch::DefaultLimit);
    setPage(page);
    AddCommandHandler(new PagePrinting(this, page));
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

void BrowserView::SetBar(BarPlace place, QWidget *bar)
{
    QPointer<QWidget> &slot = place == BarPlace::Top ? m_topBar : m_bottomBar;
    if (slot == bar)
        return;
    if (slot)
        slot->removeEventFilter(this);
    slot = bar;
    if (bar)
        bar->installEventFilter(this);
    placeBars();
}

void BrowserView::resizeEvent(QResizeEvent *event)
{
    QWebEngineView::resizeEvent(event);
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
    // The engine's own widget fills the view through the view's layout: the bars stand in
    // the layout's margins, so the page keeps whole and its scroll bars stay in sight.
    const auto barHeight = [](const QWidget *bar) { return bar && !bar->isHidden() ? bar->sizeHint().height() : 0; };
    const int top = barHeight(m_topBar);
    const int bottom = barHeight(m_bottomBar);
    if (QLayout *pageLayout = layout())
        pageLayout->setContentsMargins(0, top, 0, bottom);
    if (m_topBar && top)
        m_topBar->setGeometry(0, 0, width(), top);
    if (m_bottomBar && bottom)
        m_bottomBar->setGeometry(0, height() - bottom, width(), bottom);
}
