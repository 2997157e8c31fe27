/*
 * Parses the address as a QUrl and gives it to QDesktopServices.
 */
#include "platform/qt/DefaultBrowser.h"

#include <QDesktopServices>
#include <QUrl>

namespace DefaultBrowser {

void Open(const QString &address)
{
    QDesktopServices::openUrl(QUrl(address));
}

}  // namespace DefaultBrowser
