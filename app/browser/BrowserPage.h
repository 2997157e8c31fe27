#pragma once

#include <QWebEnginePage>

// The page of a BrowserView: how the view answers the engine.
class BrowserPage : public QWebEnginePage {
    Q_OBJECT
public:
    BrowserPage(QWebEngineProfile *profile, QObject *parent);

protected:
    // Script errors and console output never reach the user or our output.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceID) override;
};
