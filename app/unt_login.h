#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TForm2;
}
class BrowserProfile;
class BrowserView;

// The login dialog: a fixed-size modal window whose only content is a view on the portal's
// login page. It hands nothing back: a login made here holds for the main window only
// because both views share one browsing state.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(BrowserProfile &browsing, QWidget *parent = nullptr);
    ~TForm2() override;

    BrowserView *View() const;

public slots:
    void FormCreate();

protected:
    // The dialog has no cancel button: Escape does not close it.
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::unique_ptr<Ui::TForm2> ui;
};
