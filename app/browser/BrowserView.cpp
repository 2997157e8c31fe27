#include "BrowserView.h"

#include "BrowserPage.h"
#include "NavigationRule.h"
#include "NoAnswerWatch.h"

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
    if (const std::optional<QString> target = ResolveNavigation(address))
        page()->load(QUrl(*target));
}
