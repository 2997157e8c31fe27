#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace QtTranslations {

QStringList CatalogueNames()
{
    // qtbase: message boxes, dialogs, line-edit menus; qtwebengine: the engine's own texts
    // on the Qt side (its pages take the locale from the engine's language packs).
    return {QStringLiteral("qtbase"), QStringLiteral("qtwebengine")};
}

QStringList Install(QCoreApplication &application, const QLocale &locale, const QString &folder)
{
    const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    QStringList loaded;
    for (const QString &name : CatalogueNames()) {
        // Owned by the application: a translator must outlive every text it translates.
        auto *translator = new QTranslator(&application);
        if (translator->load(locale, name, QStringLiteral("_"), from) && application.installTranslator(translator)) {
            loaded << translator->filePath();
        } else {
            delete translator;
        }
    }
    return loaded;
}

}  // namespace QtTranslations
