#include "app/browser/PagePrinting.h"

#include "app/browser/BrowserPage.h"
#include "app/browser/DownloadName.h"
#include "app/browser/PrintJob.h"
#include "app/browser/PrintPreview.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

#include <utility>

namespace {
// The engine answers a PDF request only when it succeeds: one that failed (the page's process
// died, the page was left) is given up after this long, so the next print is not held.
constexpr int LayoutGivenUpAfterMs = 60 * 1000;
}  // namespace

PagePrinting::PagePrinting(BrowserView *view, BrowserPage *page)
    : QObject(view), m_view(view), m_page(page), m_requests(page->Dialogs())
{
    connect(page, &QWebEnginePage::printRequested, this, [this] { request(PrintRequests::From::Page); });
    connect(page, &QWebEnginePage::loadStarted, this, [this] {
        m_requests.PageLoadStarted();
        // A page left while it was being laid out takes its PDF request with it.
        if (m_requests.LayingOut())
            layingOutEnded();
    });
    connect(page, &QWebEnginePage::renderProcessTerminated, this, [this] {
        if (m_requests.LayingOut())
            layingOutEnded();
    });
}

PagePrinting::~PagePrinting()
{
    // The dialog holds the printer: it goes first.
    delete m_dialog.data();
    delete m_preview.data();
}

QString PagePrinting::OptOutText() { return QStringLiteral("禁止此页再显示对话框"); }

bool PagePrinting::Handle(PageCommand command)
{
    if (command != PageCommand::Print)
        return false;
    request(PrintRequests::From::User);
    return true;
}

QWidget *PagePrinting::window() const { return m_view->window(); }

bool PagePrinting::windowHidden() const
{
    const QWidget *shown = window();
    return !shown->isVisible() || shown->isMinimized();
}

void PagePrinting::request(PrintRequests::From from)
{
    if (m_watchedWindow != window()) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    m_requests.SetWindowHidden(windowHidden());
    act(m_requests.Request(from));
}

bool PagePrinting::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow
        && (event->type() == QEvent::Show || event->type() == QEvent::Hide
            || event->type() == QEvent::WindowStateChange)) {
        m_requests.SetWindowHidden(windowHidden());
        // After the window manager has shown the window again, so the dialog comes in front.
        if (!windowHidden())
            QTimer::singleShot(0, this, [this] { act(m_requests.Resume()); });
    }
    return QObject::eventFilter(watched, event);
}

void PagePrinting::act(PrintRequests::Answer answer)
{
    switch (answer) {
    case PrintRequests::Answer::OpenDialog:
        openDialog(false);
        break;
    case PrintRequests::Answer::OpenDialogWithOptOut:
        openDialog(true);
        break;
    case PrintRequests::Answer::Later:
    case PrintRequests::Answer::Nothing:
        break;
    }
}

void PagePrinting::openDialog(bool offerOptOut)
{
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setPageOrientation(QPageLayout::Portrait);
        const double margin = DefaultMarginMillimetres;
        m_printer->setPageMargins(QMarginsF(margin, margin, margin, margin), QPageLayout::Millimeter);
    }
    // The dialog proposes "<document name>.pdf" for a file: a page's title makes no folder,
    // hidden file or disguised name of it.
    const QString title = m_page ? m_page->title() : QString();
    m_printer->setDocName(SafeDownloadName(title.isEmpty() && m_page ? m_page->url().host() : title));

    auto *dialog = new QPrintDialog(m_printer.get(), window());
    m_dialog = dialog;
    // The engine lays out pages and page ranges only: no selection, no current page.
    dialog->setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange
                       | QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintCollateCopies);
    m_previewWanted = false;
    if (auto *buttons = dialog->findChild<QDialogButtonBox *>()) {
        // Its Print, with the pages shown first: the dialog takes the choices as for a print.
        QPushButton *preview = buttons->addButton(PrintPreview::Title(), QDialogButtonBox::ActionRole);
        connect(preview, &QPushButton::clicked, dialog, [this, dialog] {
            m_previewWanted = true;
            dialog->accept();
        });
    }
    if (offerOptOut) {
        if (auto *layout = qobject_cast<QBoxLayout *>(dialog->layout())) {
            m_optOut = new QCheckBox(OptOutText(), dialog);
            // Above the dialog's buttons, as in the page's boxes.
            layout->insertWidget(layout->count() - 1, m_optOut);
        }
    }
    connect(dialog, &QDialog::finished, this, &PagePrinting::onDialogFinished);
    dialog->open();
}

void PagePrinting::onDialogFinished(int result)
{
    QPrintDialog *dialog = m_dialog;
    m_optedOut = m_optOut && m_optOut->isChecked();
    m_dialog = nullptr;
    m_optOut = nullptr;
    if (dialog)
        dialog->deleteLater();
    if (result != QDialog::Accepted) {
        dialogDone();
        return;
    }
    // A preview keeps the dialog's place (one at a time) until it is answered.
    if (!m_previewWanted)
        dialogDone();
    layOut(m_previewWanted);
}

void PagePrinting::dialogDone()
{
    m_requests.DialogClosed(m_optedOut);
    m_optedOut = false;
    act(m_requests.Resume());
}

void PagePrinting::layOut(bool preview)
{
    if (!m_page) {
        if (preview)
            dialogDone();
        return;
    }
    const PrintChoices choices = PrintChoices::From(*m_printer);
    const QString title = m_page->title();
    const quint64 layout = ++m_layout;
    m_requests.SetLayingOut(true);
    m_layingOutForPreview = preview;
    const QPointer<PagePrinting> self(this);
    m_page->printToPdf(
        [self, layout, preview, choices, title](const QByteArray &pdf) {
            if (!pdf.isEmpty() && !preview)
                SendPrintJob(choices, title, pdf);
            // Not from inside the engine's answer: the next dialog may open from here.
            if (self)
                QTimer::singleShot(0, self, [self, layout, pdf, choices, title] {
                    if (!self || self->m_layout != layout || !self->m_requests.LayingOut())
                        return;
                    if (self->m_layingOutForPreview && !pdf.isEmpty())
                        self->showPreview(pdf, choices, title);
                    else
                        self->layingOutEnded();
                });
        },
        m_printer->pageLayout(), m_printer->pageRanges());
    QTimer::singleShot(LayoutGivenUpAfterMs, this, [this, layout] {
        if (m_layout == layout && m_requests.LayingOut())
            layingOutEnded();
    });
}

void PagePrinting::layingOutEnded()
{
    m_requests.SetLayingOut(false);
    if (std::exchange(m_layingOutForPreview, false)) {
        // The preview's pages never came (the page was left, its process died).
        dialogDone();
        return;
    }
    act(m_requests.Resume());
}

void PagePrinting::showPreview(const QByteArray &pdf, const PrintChoices &choices, const QString &title)
{
    m_requests.SetLayingOut(false);
    m_layingOutForPreview = false;
    const QString destination = choices.file.isEmpty() ? choices.printer : choices.file;
    auto *preview = new PrintPreview(pdf, destination, window());
    m_preview = preview;
    connect(preview, &QDialog::finished, this, [this, preview, pdf, choices, title](int result) {
        m_preview = nullptr;
        preview->deleteLater();
        if (result == QDialog::Accepted)
            SendPrintJob(choices, title, pdf);
        dialogDone();
    });
    preview->open();
}
