// Renders the program's pictures into PNG files: quillmoor_artwork <output directory>.
// Run at build time; the program embeds what it writes.

#include "app/resources/artwork/Artwork.h"

#include <QDir>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quillmoor_artwork <output directory>\n");
        return 2;
    }

    // The logo's brand name needs a CJK face; a silent fallback would draw empty boxes.
    const QFont face(QStringLiteral("WenQuanYi Zen Hei"));
    if (QFontInfo(face).family() != face.family()) {
        std::fprintf(stderr, "quillmoor_artwork: the font \"WenQuanYi Zen Hei\" is not installed "
                             "(Debian package fonts-wqy-zenhei)\n");
        return 1;
    }

    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "quillmoor_artwork: cannot create %s\n", argv[1]);
        return 1;
    }

    bool ok = true;
    auto write = [&](const QImage &image, const QString &name) {
        if (!image.save(out.filePath(name), "PNG")) {
            std::fprintf(stderr, "quillmoor_artwork: cannot write %s\n", qPrintable(out.filePath(name)));
            ok = false;
        }
    };
    write(Artwork::LoginPicture(), QStringLiteral("toolbar-0-login.png"));
    write(Artwork::SupplyPicture(), QStringLiteral("toolbar-1-supply.png"));
    write(Artwork::BuyRequestsPicture(), QStringLiteral("toolbar-2-buy-requests.png"));
    write(Artwork::ForumPicture(), QStringLiteral("toolbar-3-forum.png"));
    write(Artwork::ShopsPicture(), QStringLiteral("toolbar-4-shops.png"));
    write(Artwork::LogoPicture(), QStringLiteral("logo.png"));
    for (int size : {16, 32, 48, 64, 128})
        write(Artwork::IconPicture(size), QStringLiteral("mainicon-%1.png").arg(size));
    return ok ? 0 : 1;
}
