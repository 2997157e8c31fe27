#pragma once

#include "app/browser/PageDialogGuard.h"

#include <QElapsedTimer>
#include <QHash>
#include <QUrl>
#include <QWebEnginePage>

#include <functional>

class QWebEngineNewWindowRequest;

// The page of a BrowserView: how the view answers the engine.
class BrowserPage : public QWebEnginePage {
    Q_OBJECT
public:
    BrowserPage(QWebEngineProfile *profile, QObject *parent);

    // Whether an address may go to the desktop: a web address (http, https) or a mail address,
    // and only when the user asked for it (a click or a key), so a page can neither make the
    // desktop open local files or other handlers nor flood it with windows.
    static bool MayHandOver(const QUrl &address, bool userInitiated);

    // A press of a mouse button or a key in the page: what lets one address go to the
    // desktop, and one download ask where to save. Each press does each at most once.
    void NoteUserAction();
    // How many presses of the user's the page has had so far.
    quint64 UserActions() const { return m_userActions; }

    // Whether a download of this page may ask where to save; asking spends what allowed it.
    // A download needs a press in the page (or a command of the program) that came before the
    // download was started and was not spent on another one. Downloads come when the server
    // answers, long after they were started: those of many frames would otherwise each take
    // the next press anywhere in the page as theirs, though the press asked for none of them.
    bool TakeSavePermission(const QUrl &download);

    // Whether the page's script keeps asking for boxes the user stopped: it then holds its
    // process in a loop, and the process can show no other page until the loop ends.
    bool LoopsOnStoppedBoxes() const;
    // Ends the page's process and loads the address in a new one: the way out of such a loop.
    void ReplaceLoopingPage(const QUrl &address);

    // Whether a reload of the page may go ahead: asked for the main frame's reloads and
    // redirects (the engine reports a script's reload as a redirect to the same address);
    // one it refuses is dropped.
    void SetReloadGate(std::function<bool(const QUrl &, NavigationType)> mayReload);

    // Shows the error page in place of a page whose process died.
    void ShowProcessGone(const QUrl &address);

    // The rule for the page's boxes, counted per page load. The page's print requests
    // (window.print()) count with its boxes (PrintRequests).
    PageDialogGuard &Dialogs() { return m_dialogs; }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    // Script errors and console output never reach the user or our output.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceID) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                          QString *result) override;

private:
    void onNewWindowRequested(QWebEngineNewWindowRequest &request);
    void onAuthenticationRequired(const QUrl &url, QAuthenticator *authenticator, bool forProxy);
    void onRenderProcessTerminated(RenderProcessTerminationStatus status);
    void handOver(const QUrl &address, bool userInitiated);
    // Hands a mail address over once the page has told where the user's press landed.
    void handOverIfPressed(const QUrl &address);
    bool takeUserAction();
    // While the window is hidden (in the tray or minimised), a page that keeps asking for
    // boxes the user stopped waits for its answer until the window is back: its process
    // stays still instead of spinning.
    void holdWhileHidden();
    // Shows a box of the page through the guard: false when it was answered unseen.
    template <typename ShowBox>
    bool guardedBox(ShowBox show);
    QWidget *dialogParent() const;

    PageDialogGuard m_dialogs;
    std::function<bool(const QUrl &, NavigationType)> m_mayReload;
    // When a box the user stopped was last asked for, and what to load once a looping page's
    // process has gone.
    QElapsedTimer m_lastStoppedBox;
    QUrl m_loadAfterProcessEnds;
    // One box of the page at a time: a request that comes while one is open (a resource
    // fetched again meanwhile) is answered as cancelled.
    bool m_boxOpen = false;
    quint64 m_userActions = 0;
    quint64 m_userActionsUsed = 0;
    // The presses and the program's own loads (its commands) so far, each a permission for one
    // download; which of them was the last a download spent; and how many there were when
    // each navigation of the page (any frame) started, by its address.
    quint64 m_savePermissions = 0;
    quint64 m_savePermissionSpent = 0;
    QHash<QUrl, quint64> m_permissionAtNavigation;
};
