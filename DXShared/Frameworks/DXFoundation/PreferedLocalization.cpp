/*
 * Chooses which of a bundle's localization folders to use by matching the user's interface
 * languages, in order, against the folder names found in the bundle's resources.
 */
#include "PreferedLocalization.h"

#include "Bundle.h"

#include <QDir>
#include <QLocale>

namespace PreferedLocalization {

QString preferedLocalization(const platform::Bundle* bundle) {
    if (!bundle)
        bundle = platform::Bundle::mainBundle();
    const QString development = QStringLiteral("English");
    if (!bundle)
        return development;
    QStringList available;
    for (const QString& folder : QDir(bundle->resourcePath()).entryList({QStringLiteral("*.lproj")}, QDir::Dirs)) {
        // chopped(6) drops the ".lproj" suffix, so "de.lproj" yields "de".
        available << folder.chopped(6);
    }
    // Folder names are language codes ("de", "pt_BR") or, for the old ones, English names.
    for (const QString& language : QLocale().uiLanguages()) {
        const QString code = QString(language).replace(QLatin1Char('-'), QLatin1Char('_'));
        const QString name = QLocale::languageToString(QLocale(language).language());
        // Three candidates per language, tried in order: "pt-BR" gives "pt_BR", then "pt", then
        // the English name "Portuguese".
        for (const QString& candidate : {code, code.section(QLatin1Char('_'), 0, 0), name}) {
            if (available.contains(candidate))
                return candidate;
        }
    }
    return development;
}

} // namespace PreferedLocalization
