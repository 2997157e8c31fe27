#include "app/browser/ErrorPage.h"

#include "app/browser/NavigationRule.h"

namespace ErrorPage {

QString Html(const QUrl &address, const QString &reason)
{
    // The address comes from the page or the server (a link, a redirect): it is shown as text
    // and offered only as a web link, never as markup or a script address.
    const QString shown = address.toDisplayString().toHtmlEscaped();
    const QString retry = IsWebAddress(address)
        ? QStringLiteral("<p><a class=\"retry\" href=\"%1\">重新加载</a></p>")
              .arg(address.toString(QUrl::FullyEncoded | QUrl::RemovePassword).toHtmlEscaped())
        : QString();
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>无法显示此网页</title><style>"
               "body{font-family:sans-serif;color:#202124;margin:60px 80px}"
               "h1{font-size:22px;font-weight:normal}"
               "p{font-size:14px;line-height:1.6;word-break:break-all}"
               ".address{color:#5f6368}"
               ".retry{display:inline-block;margin-top:16px;padding:8px 18px;border-radius:4px;"
               "background:#1a73e8;color:#fff;text-decoration:none}"
               "</style></head><body>"
               "<h1>无法显示此网页</h1>"
               "<p>%1</p>"
               "<p class=\"address\">%2</p>"
               "%3"
               "</body></html>")
        .arg(reason.toHtmlEscaped(), shown, retry);
}

}  // namespace ErrorPage
