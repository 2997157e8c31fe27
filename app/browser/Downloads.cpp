#include "Downloads.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>

Downloads::Downloads(QWebEngineProfile *profile, QObject *parent) : QObject(parent)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!folder.isEmpty())
        profile->setDownloadPath(folder);
    connect(profile, &QWebEngineProfile::downloadRequested, this, &Downloads::onDownloadRequested);
}

void Downloads::onDownloadRequested(QWebEngineDownloadRequest *download)
{
    QWebEngineView *view = download->page() ? QWebEngineView::forPage(download->page()) : nullptr;
    QWidget *parent = view ? view->window() : nullptr;
    const QString suggested = QDir(download->downloadDirectory()).filePath(download->downloadFileName());
    const QString chosen = QFileDialog::getSaveFileName(parent, QStringLiteral("保存文件"), suggested);
    if (chosen.isEmpty()) {
        download->cancel();
        return;
    }
    const QFileInfo target(chosen);
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(target.fileName());
    download->accept();
    auto *progress = new DownloadProgress(download, parent);
    progress->show();
}

DownloadProgress::DownloadProgress(QWebEngineDownloadRequest *download, QWidget *parent)
    : QDialog(parent), m_download(download)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("下载"));
    auto *layout = new QVBoxLayout(this);
    auto *name = new QLabel(QDir(download->downloadDirectory()).filePath(download->downloadFileName()), this);
    name->setTextFormat(Qt::PlainText);
    layout->addWidget(name);
    m_bar = new QProgressBar(this);
    layout->addWidget(m_bar);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    layout->addWidget(m_status);
    m_button = new QPushButton(QStringLiteral("取消"), this);
    layout->addWidget(m_button, 0, Qt::AlignRight);
    connect(m_button, &QPushButton::clicked, this, &QWidget::close);
    connect(download, &QWebEngineDownloadRequest::receivedBytesChanged, this, &DownloadProgress::update);
    connect(download, &QWebEngineDownloadRequest::totalBytesChanged, this, &DownloadProgress::update);
    connect(download, &QWebEngineDownloadRequest::stateChanged, this, &DownloadProgress::update);
    update();
}

void DownloadProgress::update()
{
    if (!m_download)
        return;
    const QLocale locale;
    const qint64 received = m_download->receivedBytes();
    const qint64 total = m_download->totalBytes();
    if (total > 0) {
        m_bar->setRange(0, 1000);
        m_bar->setValue(static_cast<int>(received * 1000 / total));
    } else {
        m_bar->setRange(0, 0);
    }
    switch (m_download->state()) {
    case QWebEngineDownloadRequest::DownloadCompleted:
        m_bar->setRange(0, 1);
        m_bar->setValue(1);
        m_status->setText(QStringLiteral("已完成：%1").arg(locale.formattedDataSize(received)));
        m_button->setText(QStringLiteral("关闭"));
        break;
    case QWebEngineDownloadRequest::DownloadCancelled:
        m_status->setText(QStringLiteral("已取消"));
        m_button->setText(QStringLiteral("关闭"));
        break;
    case QWebEngineDownloadRequest::DownloadInterrupted:
        m_status->setText(QStringLiteral("下载中断：%1").arg(m_download->interruptReasonString()));
        m_button->setText(QStringLiteral("关闭"));
        break;
    default:
        m_status->setText(total > 0 ? QStringLiteral("%1 / %2").arg(locale.formattedDataSize(received),
                                                                    locale.formattedDataSize(total))
                                    : locale.formattedDataSize(received));
        break;
    }
}

void DownloadProgress::closeEvent(QCloseEvent *event)
{
    if (m_download && !m_download->isFinished())
        m_download->cancel();
    QDialog::closeEvent(event);
}
