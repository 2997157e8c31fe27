#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>

namespace Ui {
class DownloadProgress;
}
class QWebEngineDownloadRequest;

// The progress of one download; closing it while running cancels the download.
class DownloadProgress : public QDialog {
    Q_OBJECT
public:
    DownloadProgress(QWebEngineDownloadRequest *download, QWidget *parent);
    ~DownloadProgress() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void update();

    std::unique_ptr<Ui::DownloadProgress> ui;
    QPointer<QWebEngineDownloadRequest> m_download;
};
