#include "app/browser/BrowserView.h"

#include "app/browser/BrowserPage.h"
#include "app/browser/NavigationRule.h"
#include "app/browser/NoAnswerWatch.h"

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
