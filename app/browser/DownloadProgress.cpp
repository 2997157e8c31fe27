/*
 * Shows how one download is getting on and cancels it when the window is closed too early. Three
 * signals of the request lead to update(), which redraws everything from the request's present
 * state, so their order does not matter. The request is not owned here and may vanish first, hence
 * the guarded pointer.
 */
#include "app/browser/DownloadProgress.h"
#include "ui_DownloadProgress.h"

#include <QCloseEvent>
#include <QDir>
#include <QLocale>
#include <QWebEngineDownloadRequest>

DownloadProgress::DownloadProgress(QWebEngineDownloadRequest *download, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::DownloadProgress>()), m_download(download)
{
    ui->setupUi(this);
    // The dialog deletes itself once closed, so it must be made with new and not used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    ui->file->setText(QDir(download->downloadDirectory()).filePath(download->downloadFileName()));
    connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, this, &DownloadProgress::update);
    connect(download, &QWebEngineDownloadRequest::totalBytesChanged, this, &DownloadProgress::update);
    connect(download, &QWebEngineDownloadRequest::stateChanged, this, &DownloadProgress::update);
    // The signals report later changes; this call shows the state the download already has.
    update();
}

DownloadProgress::~DownloadProgress() = default;

void DownloadProgress::update()
{
    if (!m_download)
        return;
    const QLocale locale;
    const qint64 received = m_download->receivedBytes();
    const qint64 total = m_download->totalBytes();
    if (total > 0) {
        ui->bar->setRange(0, 1000);
        // Thousandths keep the value within an int for files of many gigabytes: 3 MB of 12 MB
        // gives 250.
        ui->bar->setValue(static_cast<int>(received * 1000 / total));
    } else {
        // An empty range makes the bar show plain activity, as no share can be worked out without
        // a total.
        ui->bar->setRange(0, 0);
    }
    switch (m_download->state()) {
    case QWebEngineDownloadRequest::DownloadCompleted:
        // Sets a real range again, so a download of unknown size also ends with a full bar.
        ui->bar->setRange(0, 1);
        ui->bar->setValue(1);
        ui->status->setText(QStringLiteral("已完成：%1").arg(locale.formattedDataSize(received)));
        ui->button->setText(QStringLiteral("关闭"));
        break;
    case QWebEngineDownloadRequest::DownloadCancelled:
        ui->status->setText(QStringLiteral("已取消"));
        ui->button->setText(QStringLiteral("关闭"));
        break;
    case QWebEngineDownloadRequest::DownloadInterrupted:
        ui->status->setText(QStringLiteral("下载中断：%1").arg(m_download->interruptReasonString()));
        ui->button->setText(QStringLiteral("关闭"));
        break;
    default:
        ui->status->setText(total > 0 ? QStringLiteral("%1 / %2").arg(locale.formattedDataSize(received),
                                                                        locale.formattedDataSize(total))
                                        : locale.formattedDataSize(received));
        break;
    }
}

void DownloadProgress::closeEvent(QCloseEvent *event)
{
    // A finished download is left alone. Cancelling may call update() once more, which is fine as
    // the dialog still exists here.
    if (m_download && !m_download->isFinished())
        m_download->cancel();
    QDialog::closeEvent(event);
}
