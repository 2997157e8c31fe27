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

// Printing of a view's page: Ctrl+P and the page's window.print() open the desktop's print
// dialog, modal to the view's window only; the engine then lays the page out as a PDF and
// the PDF goes to the chosen printer or file (PrintJob) while the page stays usable. When
// and how often the dialog opens is PrintRequests' rule. The dialog starts portrait, with
// margins of 19.05 mm on every side and no header or footer line; what the user changes in
// it holds for the view's next print.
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
    void layOut();
    void layingOutEnded();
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
    QPointer<QWidget> m_watchedWindow;
    // Which PDF request of the engine's is the current one: a late answer to one given up
    // (its page left meanwhile) is dropped.
    quint64 m_layout = 0;
};
