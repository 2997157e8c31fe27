/*
 * Takes each download the profile announces through a permission check, a save dialog and the
 * engine's acceptance, then opens a progress window. Two members last between downloads: the
 * folder of the last save, where the next dialog starts, and a flag that is set while a dialog is
 * open.
 */
#include "app/browser/Downloads.h"

#include "app/browser/BrowserPage.h"
#include "app/browser/DownloadName.h"
#include "app/browser/DownloadProgress.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>

Downloads::Downloads(QWebEngineProfile *profile, QObject *parent) : QObject(parent)
{
    profile->setDownloadPath(DownloadFolder());
    connect(profile, &QWebEngineProfile::downloadRequested, this, &Downloads::onDownloadRequested);
}

QString Downloads::DownloadFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return folder.isEmpty() ? QDir::home().filePath(QStringLiteral("Downloads")) : folder;
}

QString Downloads::SuggestedPath(const QString &serverName) const
{
    QString folder = m_chosenFolder;
    // The remembered folder is checked each time, since it may have been removed or unmounted
    // since the last save.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = DownloadFolder();
        QDir().mkpath(folder);
    }
    return QDir(folder).filePath(SafeDownloadName(serverName));
}

void Downloads::onDownloadRequested(QWebEngineDownloadRequest *download)
{
    // Null when the download has no page of this type. While a save dialog is open the page is not
    // asked for permission at all, as m_asking is tested first.
    QPointer<BrowserPage> page = qobject_cast<BrowserPage *>(download->page());
    // Dropped without a word: a dialog about it would be one more box the page made.
    if (m_asking || (page && !page->TakeSavePermission(download->url()))) {
        download->cancel();
        return;
    }
    QWebEngineView *view = download->page() ? QWebEngineView::forPage(download->page()) : nullptr;
    QWidget *parent = view ? view->window() : nullptr;
    QFileDialog dialog(parent, QStringLiteral("保存文件"), SuggestedPath(download->downloadFileName()));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Modal to its own window only: the tray icon and the program's other windows stay usable.
    dialog.setWindowModality(Qt::WindowModal);
    // exec() runs its own event loop, in which the request can be destroyed and further downloads
    // can arrive in this method. The guarded pointer notices the first, m_asking turns away the
    // second.
    QPointer<QWebEngineDownloadRequest> request(download);
    m_asking = true;
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().value(0).isEmpty();
    m_asking = false;
    // From here the plain pointer would dangle, so even cancel() must not be called.
    if (!request)
        return;
    if (!chosen) {
        download->cancel();
        return;
    }
    const QFileInfo target(dialog.selectedFiles().value(0));
    m_chosenFolder = target.absolutePath();
    // Folder and name must be set before accept(), which starts the transfer. A choice of
    // /home/u/a.pdf is split into /home/u and a.pdf.
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(target.fileName());
    download->accept();
    auto *progress = new DownloadProgress(download, parent);
    progress->show();
}
