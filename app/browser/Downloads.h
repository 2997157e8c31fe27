#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;
class QWebEngineDownloadRequest;
class QWebEngineProfile;

// Downloads of the shared browsing state: each asks where to save (a file dialog suggesting
// the server's file name in the user's download folder) and shows its progress until done.
// Nothing downloaded is ever opened or run.
class Downloads : public QObject {
    Q_OBJECT
public:
    Downloads(QWebEngineProfile *profile, QObject *parent = nullptr);

private:
    void onDownloadRequested(QWebEngineDownloadRequest *download);
};

// The progress of one download; closing it while running cancels the download.
class DownloadProgress : public QDialog {
    Q_OBJECT
public:
    DownloadProgress(QWebEngineDownloadRequest *download, QWidget *parent);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void update();

    QPointer<QWebEngineDownloadRequest> m_download;
    QLabel *m_status;
    QProgressBar *m_bar;
    QPushButton *m_button;
};
