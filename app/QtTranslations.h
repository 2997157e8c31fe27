#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

class QCoreApplication;

// Qt's own texts (the standard buttons of message boxes, the file dialog, the engine's
// messages) in the desktop's language, from the catalogues Qt keeps in its translations
// folder. The program's own texts are written in Chinese and have no catalogue.
namespace QtTranslations {

// The catalogues looked for, in this order.
QStringList CatalogueNames();

// Installs on the application every catalogue found for the locale (the desktop's by
// default) in the folder (Qt's translations folder by default); returns the files loaded.
// A locale with no catalogue (C, English, a language Qt has no translation for) installs
// nothing and Qt speaks English, as it would anyway.
QStringList Install(QCoreApplication &application, const QLocale &locale = QLocale(),
                    const QString &folder = QString());

}  // namespace QtTranslations
