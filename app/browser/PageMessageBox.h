#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class PageMessageBox;
}

// The box of a page's alert, confirm, prompt and leave-page question, and of the question
// before a page's form is sent again. The page's words are
// shown as plain text in a field that wraps anywhere and scrolls, so the box fits on the
// screen whatever the page sends. Modal to its own window only.
class PageMessageBox : public QDialog {
    Q_OBJECT
public:
    // Resubmit is the program's own question before a form is sent again.
    enum class Kind { Alert, Confirm, Prompt, LeavePage, Resubmit };

    PageMessageBox(Kind kind, const QString &originLine, const QString &message, QWidget *parent);
    ~PageMessageBox() override;

    // Offers the check box that stops the page's further boxes.
    void OfferOptOut();
    bool OptedOut() const;

    void SetAnswer(const QString &text);
    QString Answer() const;

    // A page may send megabytes of text; beyond this many characters nobody reads it, and
    // laying it out would hold up the program.
    static constexpr int MaxShownCharacters = 20000;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fitToScreen();

    std::unique_ptr<Ui::PageMessageBox> ui;
    bool m_optOutOffered = false;
};
