#pragma once

#include <QString>
#include <QWebEngineView>

class QWebEngineProfile;

// The web-page view of both windows. The program drives it through NavigateTo alone.
class BrowserView : public QWebEngineView {
    Q_OBJECT
public:
    explicit BrowserView(QWidget *parent = nullptr);
    ~BrowserView() override;

    // Gives the view its page in the program's shared browsing state. Call once, before use.
    void Attach(QWebEngineProfile *profile);

    // Starts loading an address (see ResolveNavigation for what is sent); returns at once.
    void NavigateTo(const QString &address);

    // Characters whose Ctrl shortcut is discarded in a page.
    QString DisableCtrlShortcuts = QStringLiteral("N");
};
