#pragma once

#include <QObject>
#include <QString>

class QWebEngineDownloadRequest;
class QWebEngineProfile;

// Downloads of the shared browsing state: each asks where to save and shows its progress
// (DownloadProgress) until done. Nothing downloaded is ever opened or run.
// The save dialog starts in the user's download folder, or in a folder the user picked in an
// earlier save of this run, with the server's name made safe (SafeDownloadName): never in a
// folder the server names, never in the working directory. One save dialog at a time:
// downloads a page starts while one is open are dropped, and so is each download that no
// press of the user's asked for (BrowserPage::TakeSavePermission).
class Downloads : public QObject {
    Q_OBJECT
public:
    Downloads(QWebEngineProfile *profile, QObject *parent = nullptr);

    // The user's download folder (the desktop's XDG setting), whether it exists or not.
    static QString DownloadFolder();

    // The file the save dialog proposes for a name the server sent. Makes the download
    // folder when it is missing.
    QString SuggestedPath(const QString &serverName) const;

private:
    void onDownloadRequested(QWebEngineDownloadRequest *download);

    // The folder of the user's last save in this run, if any.
    QString m_chosenFolder;
    bool m_asking = false;
};
