#include "app/browser/PageZoom.h"

#include "app/browser/ZoomSteps.h"
#include "app/browser/ZoomStore.h"

#include <QLabel>
#include <QLayout>
#include <QWebEnginePage>

PageZoom::PageZoom(BrowserView *view, ZoomStore *store)
    : QObject(view), m_view(view), m_store(store),
      // Beside the view, as its bars are: a screen reader reads nothing inside the engine's view
      // but its page.
      m_indication(new QLabel(view->parentWidget() ? view->parentWidget() : view)), m_level(ZoomSteps::Normal)
{
    m_indication->setObjectName(QStringLiteral("zoomIndication"));
    m_indication->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_indication->setAlignment(Qt::AlignCenter);
    m_indication->setStyleSheet(QStringLiteral("QLabel { background: rgba(40, 40, 40, 210); color: white;"
                                               " border-radius: 4px; padding: 6px 12px; font-size: 16px; font-weight: bold; }"));
    m_indication->hide();
    m_indicationTimer.setSingleShot(true);
    m_indicationTimer.setInterval(IndicationMs);
    connect(&m_indicationTimer, &QTimer::timeout, m_indication, &QWidget::hide);

    // The engine keeps a level per page process, and a page of another site gets a process
    // of its own: the host's level is given again with each page, once it is there and once
    // it has loaded.
    connect(view, &QWebEngineView::urlChanged, this, &PageZoom::applyStoredLevel);
    connect(view, &QWebEngineView::loadFinished, this, &PageZoom::applyStoredLevel);
    if (m_store) {
        // The other window's view, zoomed on the same host.
        connect(m_store, &ZoomStore::LevelChanged, this, [this](const QString &changedHost, int percent) {
            if (changedHost == host())
                apply(percent);
        });
    }
}

PageZoom::~PageZoom()
{
    // The indication stands in the view's window, which may outlive the view.
    delete m_indication;
}

bool PageZoom::Handle(PageCommand command)
{
    switch (command) {
    case PageCommand::ZoomIn:
        change(ZoomSteps::In(m_level));
        return true;
    case PageCommand::ZoomOut:
        change(ZoomSteps::Out(m_level));
        return true;
    case PageCommand::ZoomReset:
        change(ZoomSteps::Normal);
        return true;
    default:
        return false;
    }
}

QString PageZoom::host() const { return m_view ? m_view->url().host().toLower() : QString(); }

void PageZoom::applyStoredLevel()
{
    const QString pageHost = host();
    if (!pageHost.isEmpty() && m_store)
        apply(m_store->LevelOf(pageHost));
    else
        apply(ZoomSteps::Normal);
}

void PageZoom::apply(int percent)
{
    m_level = percent;
    if (m_view)
        m_view->page()->setZoomFactor(percent / 100.0);
}

void PageZoom::change(int percent)
{
    const QString pageHost = host();
    if (!pageHost.isEmpty() && m_store)
        m_store->SetLevel(pageHost, percent);
    apply(percent);
    indicate(percent);
}

void PageZoom::indicate(int percent)
{
    if (!m_view || !m_indication)
        return;
    m_indication->setText(QStringLiteral("%1%").arg(percent));
    m_indication->adjustSize();
    // The top right corner of the page, clear of the bar a question of the program's may put
    // above it.
    const int margin = 12;
    const int top = m_view->layout() ? m_view->layout()->contentsMargins().top() : 0;
    const QPoint corner(m_view->width() - m_indication->width() - margin, top + margin);
    m_indication->move(m_indication->parentWidget() == m_view ? corner
                                                             : m_view->mapTo(m_indication->parentWidget(), corner));
    m_indication->show();
    m_indication->raise();
    m_indicationTimer.start();
}
