#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class CredentialsDialog;
}

// The log-in prompt for a server (or a proxy) that asks for a user name and password.
// Modal to its own window only.
class CredentialsDialog : public QDialog {
    Q_OBJECT
public:
    // who: the host (or "代理服务器 host"); realm: the server's own words, shown as text.
    CredentialsDialog(const QString &who, const QString &realm, QWidget *parent);
    ~CredentialsDialog() override;

    // Offers the check box that stops the page's further boxes.
    void OfferOptOut();
    bool OptedOut() const;

    QString UserName() const;
    QString Password() const;
    // Empties the password field, so the password lives no longer than the answer needs.
    void ForgetPassword();

private:
    std::unique_ptr<Ui::CredentialsDialog> ui;
    bool m_optOutOffered = false;
};
