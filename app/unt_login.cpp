/*
 * Sets up the fixed-size login dialog, loads the portal's login page through the shared browser
 * profile and swallows Escape.
 */
#include "app/unt_login.h"
#include "ui_unt_login.h"

#include "app/WindowFont.h"
#include "app/browser/BrowserHostFilter.h"
#include "app/browser/BrowserProfile.h"
#include "app/portal/PortalAddresses.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

TForm2::TForm2(BrowserProfile &browsing, QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TForm2>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Form2"));
    setProperty(BrowserHostFilter::OwnFormProperty, true);
    // A dialog frame with the close button only, fixed size.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    WindowFont::Apply(*this);
    setFixedSize(610, 401);
    // Uses the size just fixed: on a 1920 by 1080 area at the origin, (959, 539) minus (304, 200)
    // puts the corner at (655, 339).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Attached before FormCreate navigates, so the login request already runs in the shared
    // profile.
    ui->wb1->Attach(browsing.profile());
    FormCreate();
}

TForm2::~TForm2() = default;

BrowserView *TForm2::View() const { return ui->wb1; }

void TForm2::FormCreate() { ui->wb1->NavigateTo(QString::fromStdString(PortalUrl(ppLogin))); }

void TForm2::keyPressEvent(QKeyEvent *event)
{
    // QDialog's own handler would answer Escape with reject().
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
