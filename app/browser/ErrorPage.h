#pragma once

#include <QString>
#include <QUrl>

// The page the view shows in place of one it could not show (no answer from the server, the
// page's process gone): "无法显示此网页", why (plain text), the address, and a button that loads
// the address again when it is a web address.
namespace ErrorPage {
QString Html(const QUrl &address, const QString &reason);
}
