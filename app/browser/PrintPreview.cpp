/*
 * Shows a finished PDF in a dialog that the user accepts to print or rejects to drop. The
 * constructor does all the work: it loads the bytes through m_buffer into m_document, which feeds
 * both the page view and the summary line.
 */
#include "app/browser/PrintPreview.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QPushButton>
#include <QVBoxLayout>

PrintPreview::PrintPreview(const QByteArray &pdf, const QString &destination, QWidget *parent)
    : QDialog(parent), m_document(new QPdfDocument(this))
{
    setWindowTitle(Title());
    // The document reads from this buffer, so it must be filled and opened before load().
    m_buffer.setData(pdf);
    m_buffer.open(QIODevice::ReadOnly);
    m_document->load(&m_buffer);

    auto *pages = new QPdfView(this);
    pages->setPageMode(QPdfView::PageMode::MultiPage);
    pages->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    pages->setDocument(m_document);
    pages->setAccessibleName(Title());

    auto *summary = new QLabel(this);
    // Runs once now and again whenever the page count changes, so the line follows the loading.
    // The destination is filled in last, so a "%1" within its name is not taken for a placeholder.
    const auto describe = [summary, destination, this] {
        summary->setText(QStringLiteral("共 %1 页，打印到 %2").arg(m_document->pageCount()).arg(destination));
    };
    describe();
    connect(m_document, &QPdfDocument::pageCountChanged, this, describe);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton *print = buttons->addButton(QStringLiteral("打印"), QDialogButtonBox::AcceptRole);
    // With this button the default and focused, Enter prints at once.
    print->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(summary);
    layout->addWidget(pages, 1);
    layout->addWidget(buttons);
    // A printed page's proportions at a size that shows one page whole on a laptop screen.
    resize(600, 700);
    print->setFocus();
}

QString PrintPreview::Title() { return QStringLiteral("打印预览"); }
