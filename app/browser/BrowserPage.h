#pragma once

#include <QWebEnginePage>

class QWebEngineNewWindowRequest;

// The page of a BrowserView: how the view answers the engine.
class BrowserPage : public QWebEnginePage {
    Q_OBJECT
public:
    BrowserPage(QWebEngineProfile *profile, QObject *parent);

    // Whether a new-window request may go to the system's browser: only http and https
    // addresses, and only when the user asked for it (a click or a key), so a page can neither
    // make the desktop open local files or other handlers nor flood the browser with windows.
    static bool MayHandOver(const QUrl &address, bool userInitiated);

protected:
    // Script errors and console output never reach the user or our output.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceID) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                          QString *result) override;

private:
    void onNewWindowRequested(QWebEngineNewWindowRequest &request);
    QWidget *dialogParent() const;
};
