#include "PageDialogs.h"

#include <QAuthenticator>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

namespace PageDialogs {

namespace {
QString originLine(const QUrl &origin)
{
    const QString host = origin.host().isEmpty() ? origin.toDisplayString() : origin.host();
    return QStringLiteral("%1 上的网页显示：").arg(host);
}

QMessageBox *makeBox(QWidget *parent, const QUrl &origin, const QString &message, QMessageBox::Icon icon)
{
    // Plain text: a page's words are shown, never interpreted.
    auto *box = new QMessageBox(icon, Caption(), QString(), QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    box->setText(originLine(origin) + QStringLiteral("\n\n") + message);
    return box;
}
}  // namespace

QString Caption() { return QStringLiteral("来自网页的消息"); }

void Alert(QWidget *parent, const QUrl &origin, const QString &message)
{
    std::unique_ptr<QMessageBox> box(makeBox(parent, origin, message, QMessageBox::Information));
    box->setStandardButtons(QMessageBox::Ok);
    box->exec();
}

bool Confirm(QWidget *parent, const QUrl &origin, const QString &message)
{
    std::unique_ptr<QMessageBox> box(makeBox(parent, origin, message, QMessageBox::Question));
    box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    return box->exec() == QMessageBox::Ok;
}

bool Prompt(QWidget *parent, const QUrl &origin, const QString &message, const QString &defaultValue,
            QString *result)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(Caption());
    dialog.setLabelText(originLine(origin) + QLatin1Char('\n') + message);
    dialog.setTextValue(defaultValue);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *result = dialog.textValue();
    return true;
}

void AskCredentials(QWidget *parent, const QUrl &url, QAuthenticator *authenticator, bool forProxy)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("需要登录"));
    auto *layout = new QVBoxLayout(&dialog);
    const QString who = forProxy ? QStringLiteral("代理服务器 %1").arg(url.host()) : url.host();
    auto *intro = new QLabel(QStringLiteral("%1 要求输入用户名和密码。").arg(who), &dialog);
    intro->setTextFormat(Qt::PlainText);
    layout->addWidget(intro);
    if (!authenticator->realm().isEmpty()) {
        auto *realm = new QLabel(QStringLiteral("站点说明：%1").arg(authenticator->realm()), &dialog);
        realm->setTextFormat(Qt::PlainText);
        layout->addWidget(realm);
    }
    auto *form = new QFormLayout;
    auto *user = new QLineEdit(&dialog);
    user->setObjectName(QStringLiteral("userName"));
    auto *password = new QLineEdit(&dialog);
    password->setObjectName(QStringLiteral("password"));
    password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("用户名："), user);
    form->addRow(QStringLiteral("密码："), password);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    if (dialog.exec() == QDialog::Accepted) {
        authenticator->setUser(user->text());
        authenticator->setPassword(password->text());
    } else {
        // A null authenticator tells the engine that no credentials are coming.
        *authenticator = QAuthenticator();
    }
    password->clear();
}

}  // namespace PageDialogs
