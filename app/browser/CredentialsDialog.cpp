/*
 * Shows a log-in form naming the host and the server's own text, and hands back what was typed.
 * The getters read the form's fields directly, so the password has to be fetched before
 * ForgetPassword empties it.
 */
#include "app/browser/CredentialsDialog.h"
#include "ui_CredentialsDialog.h"

#include <QLayout>
#include <QPushButton>

CredentialsDialog::CredentialsDialog(const QString &who, const QString &realm, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::CredentialsDialog>())
{
    ui->setupUi(this);
    setWindowModality(Qt::WindowModal);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The size follows the layout, so the dialog grows by itself when OfferOptOut shows its check
    // box.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    ui->intro->setText(QStringLiteral("%1 要求输入用户名和密码。").arg(who));
    ui->realm->setText(QStringLiteral("站点说明：%1").arg(realm));
    ui->realm->setVisible(!realm.isEmpty());
    ui->optOut->setVisible(false);
    ui->buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    ui->buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
}

CredentialsDialog::~CredentialsDialog() = default;

void CredentialsDialog::OfferOptOut()
{
    m_optOutOffered = true;
    ui->optOut->setVisible(true);
}

// The flag keeps a box that was not offered from counting, whatever state the form gives it.
bool CredentialsDialog::OptedOut() const { return m_optOutOffered && ui->optOut->isChecked(); }

QString CredentialsDialog::UserName() const { return ui->userName->text(); }

QString CredentialsDialog::Password() const { return ui->password->text(); }

void CredentialsDialog::ForgetPassword() { ui->password->clear(); }
