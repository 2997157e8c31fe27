#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>

class QDBusArgument;
class QIcon;

// The picture and tooltip types of the StatusNotifierItem protocol, as they travel on D-Bus.

// One picture: width, height and its pixels as 32-bit ARGB in network (big-endian) byte order,
// row after row (D-Bus "(iiay)").
struct SniImage {
    int width = 0;
    int height = 0;
    QByteArray pixels;
};
using SniImageList = QList<SniImage>;

// An item's tooltip: icon name, pictures, title and description (D-Bus "(sa(iiay)ss)").
struct SniToolTip {
    QString iconName;
    SniImageList images;
    QString title;
    QString description;
};

// The picture at the sizes hosts ask for (16 to 64 pixels square), each exactly that size;
// empty for a null icon.
SniImageList SniImagesOf(const QIcon &icon);
// The sizes SniImagesOf makes, smallest first.
QList<int> SniImageSizes();

// Makes the types above known to Qt D-Bus; call before exporting or reading them.
void RegisterSniTypes();

QDBusArgument &operator<<(QDBusArgument &argument, const SniImage &image);
const QDBusArgument &operator>>(const QDBusArgument &argument, SniImage &image);
QDBusArgument &operator<<(QDBusArgument &argument, const SniToolTip &toolTip);
const QDBusArgument &operator>>(const QDBusArgument &argument, SniToolTip &toolTip);

Q_DECLARE_METATYPE(SniImage)
Q_DECLARE_METATYPE(SniToolTip)
