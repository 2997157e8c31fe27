#pragma once

#include "app/browser/BrowserView.h"
#include "app/browser/PrintRequests.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QCheckBox;
class QPrintDialog;
class QPrinter;
class BrowserPage;
class PrintPreview;
struct PrintChoices;

// Printing of a view's page: Ctrl+P and the page's window.print() open the desktop's print
// dialog, modal to the view's window only; the engine then lays the page out as a PDF and
// the PDF goes to the chosen printer or file (PrintJob) while the page stays usable. When
// and how often the dialog opens is PrintRequests' rule. The dialog starts portrait, with
// margins of 19.05 mm on every side and no header or footer line; what the user changes in
// it holds for the view's next print. The dialog's "打印预览" lays the page out first and shows
// the result (PrintPreview); the same PDF then prints.
class PagePrinting : public QObject, public PageCommandHandler {
    Q_OBJECT
public:
    PagePrinting(BrowserView *view, BrowserPage *page);
    ~PagePrinting() override;

    bool Handle(PageCommand command) override;

    static constexpr double DefaultMarginMillimetres = 19.05;
    // The text of the dialog's offer to stop the page's print requests (the boxes' own).
    static QString OptOutText();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void request(PrintRequests::From from);
    void act(PrintRequests::Answer answer);
    void openDialog(bool offerOptOut);
    void onDialogFinished(int result);
    void layOut(bool preview);
    void layingOutEnded();
    void showPreview(const QByteArray &pdf, const PrintChoices &choices, const QString &title);
    // The print dialog, or its preview, is gone for good.
    void dialogDone();
    QWidget *window() const;
    bool windowHidden() const;

    BrowserView *m_view;
    QPointer<BrowserPage> m_page;
    PrintRequests m_requests;
    // Kept for the view's life, so the user's choices hold for the next print; the dialog
    // edits it, and the engine reads it only before this object's PDF request returns.
    std::unique_ptr<QPrinter> m_printer;
    QPointer<QPrintDialog> m_dialog;
    QPointer<QCheckBox> m_optOut;
    QPointer<PrintPreview> m_preview;
    // The dialog's choices wait for their preview: the user's answer to the opt-out meanwhile,
    // and whether the layout under way is for a preview.
    bool m_previewWanted = false;
    bool m_layingOutForPreview = false;
    bool m_optedOut = false;
    QPointer<QWidget> m_watchedWindow;
    // Which PDF request of the engine's is the current one: a late answer to one given up
    // (its page left meanwhile) is dropped.
    quint64 m_layout = 0;
};
