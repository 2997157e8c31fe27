#pragma once

#include "app/browser/PageCommand.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWebEngineView>

class QKeyEvent;
class QWebEngineProfile;

// What carries out the view's commands (PageCommand): printing, the find bar, history and
// reload, zoom. Each is made by the view and asked in the order it was added.
class PageCommandHandler {
public:
    virtual ~PageCommandHandler() = default;
    // Carries the command out and returns true, or returns false to leave it to the next one.
    virtual bool Handle(PageCommand command) = 0;
};

// What takes keys pressed in the page before the engine and the page see them, while it has
// something of its own showing (the list under a form field).
class PageKeyHandler {
public:
    virtual ~PageKeyHandler() = default;
    // Whether TakeKey would take the key now (asked first, when the engine is offered the key
    // as a shortcut: it must not see that either).
    virtual bool WantsKey(const QKeyEvent &event) const = 0;
    // True when the key was taken: neither the engine nor the page gets it.
    virtual bool TakeKey(const QKeyEvent &event) = 0;
};

// The web-page view of both windows. The program drives it through NavigateTo; the user's
// browser commands (keys in the page) come through Perform.
class BrowserView : public QWebEngineView {
    Q_OBJECT
public:
    explicit BrowserView(QWidget *parent = nullptr);
    ~BrowserView() override;

    // Gives the view its page in the program's shared browsing state. Call once, before use.
    void Attach(QWebEngineProfile *profile);

    // Starts loading an address (see ResolveNavigation for what is sent); returns at once.
    void NavigateTo(const QString &address);

    // Carries out a browser command; false when nothing took it.
    bool Perform(PageCommand command);
    // Handlers live as long as the view (they are its children or the view owns them).
    void AddCommandHandler(PageCommandHandler *handler);

    // A key pressed in the page, offered to the key handlers first (BrowserHostFilter).
    bool TakeKey(const QKeyEvent &event);
    bool WantsKey(const QKeyEvent &event) const;
    // Handlers live as long as the view.
    void AddKeyHandler(PageKeyHandler *handler);

    // A bar shown with the page, above it (a question of the program's) or below it (the find
    // bar): the page gives up the bar's height while the bar is visible. The bar is made a
    // child of the view's parent, standing over the view's edge: a screen reader is shown
    // nothing inside the engine's view but its page. It stays the view's for the browser
    // commands (ViewOfBar) and goes with the view's window.
    enum class BarPlace { Top, Bottom };
    void SetBar(BarPlace place, QWidget *bar);
    // The view whose bar the widget is, or null.
    static BrowserView *ViewOfBar(const QObject *widget);

    // Characters whose Ctrl shortcut is discarded in a page.
    QString DisableCtrlShortcuts = QStringLiteral("N");

protected:
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeBars();

    QList<PageCommandHandler *> m_handlers;
    QList<PageKeyHandler *> m_keyHandlers;
    QPointer<QWidget> m_topBar;
    QPointer<QWidget> m_bottomBar;
};
