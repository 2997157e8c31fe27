/*
 * Builds each box on the stack, waits in exec until the user answers, and hands back the outcome,
 * keeping nothing between calls. The page's own boxes go through run, which sets the common
 * caption and carries the opt-out in and out. The form question and the log-in prompt run their
 * dialogs themselves, the latter writing its result into the caller's authenticator.
 */
#include "app/browser/PageDialogs.h"

#include "app/browser/CredentialsDialog.h"
#include "app/browser/PageMessageBox.h"

#include <QAuthenticator>

namespace PageDialogs {

namespace {
QString originLine(const QUrl &origin)
{
    // An address without a host, such as a data URL, is shown whole, so the line still names an
    // origin.
    const QString host = origin.host().isEmpty() ? origin.toDisplayString() : origin.host();
    return QStringLiteral("%1 上的网页显示：").arg(host);
}

// Shows the box; true when it was accepted. Plain text: a page's words are shown, never
// interpreted.
bool run(PageMessageBox &box, bool *optOut)
{
    box.setWindowTitle(Caption());
    if (optOut)
        box.OfferOptOut();
    const bool accepted = box.exec() == QDialog::Accepted;
    // Written whether the box was accepted or cancelled, so an opt-out counts either way.
    if (optOut)
        *optOut = box.OptedOut();
    return accepted;
}
}  // namespace

QString Caption() { return QStringLiteral("来自网页的消息"); }

void Alert(QWidget *parent, const QUrl &origin, const QString &message, bool *optOut)
{
    PageMessageBox box(PageMessageBox::Kind::Alert, originLine(origin), message, parent);
    run(box, optOut);
}

bool Confirm(QWidget *parent, const QUrl &origin, const QString &message, bool *optOut)
{
    PageMessageBox box(PageMessageBox::Kind::Confirm, originLine(origin), message, parent);
    return run(box, optOut);
}

// On cancel the result is left untouched, so check the return value before reading it.
bool Prompt(QWidget *parent, const QUrl &origin, const QString &message, const QString &defaultValue,
            QString *result, bool *optOut)
{
    PageMessageBox box(PageMessageBox::Kind::Prompt, originLine(origin), message, parent);
    box.SetAnswer(defaultValue);
    if (!run(box, optOut))
        return false;
    *result = box.Answer();
    return true;
}

bool LeavePage(QWidget *parent, const QUrl &origin, bool *optOut)
{
    PageMessageBox box(PageMessageBox::Kind::LeavePage, originLine(origin),
                       QStringLiteral("确实要离开此页吗？您所做的更改可能不会保存。"), parent);
    return run(box, optOut);
}

// Does not use run: the caption differs, and the program's own question offers no opt-out.
bool Resubmit(QWidget *parent, const QUrl &address)
{
    const QString host = address.host().isEmpty() ? address.toDisplayString() : address.host();
    PageMessageBox box(PageMessageBox::Kind::Resubmit, QStringLiteral("重新提交表单？"),
                       QStringLiteral("%1 上的此网页是您提交表单的结果。重新提交会再次发送表单中的信息，"
                                      "网页上的操作（例如下单）可能会再执行一次。")
                           .arg(host),
                       parent);
    box.setWindowTitle(QStringLiteral("重新提交表单？"));
    return box.exec() == QDialog::Accepted;
}

bool AskCredentials(QWidget *parent, const QUrl &url, QAuthenticator *authenticator, bool forProxy, bool *optOut)
{
    const QString who = forProxy ? QStringLiteral("代理服务器 %1").arg(url.host()) : url.host();
    CredentialsDialog dialog(who, authenticator->realm(), parent);
    if (optOut)
        dialog.OfferOptOut();
    const bool given = dialog.exec() == QDialog::Accepted;
    if (optOut)
        *optOut = dialog.OptedOut();
    if (given) {
        authenticator->setUser(dialog.UserName());
        authenticator->setPassword(dialog.Password());
    } else {
        // A null authenticator tells the engine that no credentials are coming.
        *authenticator = QAuthenticator();
    }
    // Must follow the copy into the authenticator above; accepted and cancelled prompts both pass
    // here.
    dialog.ForgetPassword();
    return given;
}

}  // namespace PageDialogs
