#include "app/resources/VisualResources.h"

#include "platform/ImageList.h"

#include <QString>

// The pictures are rendered from artwork/ at build time and compiled in under :/quillmoor.
namespace VisualResources {

namespace {
QImage picture(const QString &name)
{
    return QImage(QStringLiteral(":/quillmoor/") + name);
}
}  // namespace

void LoadToolbarPictures(TImageList &list)
{
    static const char *const names[ToolbarPictureCount] = {
        "toolbar-0-login.png", "toolbar-1-supply.png", "toolbar-2-buy-requests.png",
        "toolbar-3-forum.png", "toolbar-4-shops.png",
    };
    for (const char *name : names)
        list.Add(picture(QString::fromLatin1(name)).convertToFormat(QImage::Format_ARGB32));
}

QImage Logo()
{
    return picture(QStringLiteral("logo.png")).convertToFormat(QImage::Format_RGB32);
}

QIcon MainIcon()
{
    QIcon icon;
    for (int size : MainIconSizes)
        icon.addFile(QStringLiteral(":/quillmoor/mainicon-%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace VisualResources
