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
    // The 1x pictures under their own names, the others with the scale after "@":
    // toolbar-0-login@1.5x.png.
    for (const qreal scale : Artwork::Scales) {
        const QString at = scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale);
        write(Artwork::LoginPicture(scale), QStringLiteral("toolbar-0-login%1.png").arg(at));
        write(Artwork::SupplyPicture(scale), QStringLiteral("toolbar-1-supply%1.png").arg(at));
        write(Artwork::BuyRequestsPicture(scale), QStringLiteral("toolbar-2-buy-requests%1.png").arg(at));
        write(Artwork::ForumPicture(scale), QStringLiteral("toolbar-3-forum%1.png").arg(at));
        write(Artwork::ShopsPicture(scale), QStringLiteral("toolbar-4-shops%1.png").arg(at));
        write(Artwork::LogoPicture(scale), QStringLiteral("logo%1.png").arg(at));
    }
    // The icon's sizes, and those that 16, 32 and 48 px take at 125 %, 150 % and 200 % where no
    // other size is drawn for them (the icon is drawn at its size, never enlarged).
    for (int size : {16, 20, 24, 32, 40, 48, 64, 96, 128})
        write(Artwork::IconPicture(size), QStringLiteral("mainicon-%1.png").arg(size));
    return ok ? 0 : 1;
}
