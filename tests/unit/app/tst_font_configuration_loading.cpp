// The font configuration is loaded by the time Wait() returns, from the environment the
// program started with, and the engine's later request gets that one rather than loading its
// own.

#include "app/FontConfigurationLoading.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fontconfig/fontconfig.h>

namespace {

QStringList fontFolders(FcConfig *configuration)
{
    QStringList folders;
    FcStrList *list = FcConfigGetFontDirs(configuration);
    while (FcChar8 *folder = FcStrListNext(list))
        folders << QString::fromUtf8(reinterpret_cast<const char *>(folder));
    FcStrListDone(list);
    return folders;
}

// A configuration with one font folder of its own; returns the configuration file.
QString writeConfiguration(const QTemporaryDir &fixture, const QString &name)
{
    const QDir root(fixture.path());
    root.mkpath(name);
    const QString file = root.filePath(name + QStringLiteral(".conf"));
    QFile conf(file);
    if (!conf.open(QIODevice::WriteOnly))
        return {};
    conf.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                              "<fontconfig><dir>%1</dir><cachedir>%2</cachedir></fontconfig>\n")
                   .arg(root.filePath(name), root.filePath(QStringLiteral("cache")))
                   .toUtf8());
    return file;
}

}  // namespace

class FontConfigurationLoadingTest : public QObject {
    Q_OBJECT
private slots:
    void loadsTheConfigurationTheEngineThenUses()
    {
        // Nothing in this process has touched fontconfig yet: the loading below is the first.
        QTemporaryDir fixture;
        QVERIFY(fixture.isValid());
        const QString atStart = writeConfiguration(fixture, QStringLiteral("fonts-at-start"));
        const QString later = writeConfiguration(fixture, QStringLiteral("fonts-later"));
        QVERIFY(!atStart.isEmpty() && !later.isEmpty());
        qputenv("FONTCONFIG_FILE", atStart.toLocal8Bit());

        FontConfigurationLoading loading;
        loading.Wait();
        // A configuration still to be loaded would now come from the other file.
        qputenv("FONTCONFIG_FILE", later.toLocal8Bit());
        FcConfig *loaded = FcConfigGetCurrent();
        QCOMPARE(fontFolders(loaded), QStringList{QDir(fixture.path()).filePath(QStringLiteral("fonts-at-start"))});

        // What the engine does in its start.
        QVERIFY(FcInit());
        QCOMPARE(FcConfigGetCurrent(), loaded);
    }
};

QTEST_GUILESS_MAIN(FontConfigurationLoadingTest)
#include "tst_font_configuration_loading.moc"
