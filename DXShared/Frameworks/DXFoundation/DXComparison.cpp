#include "DXComparison.h"

#include <QCollator>
#include <QFileInfo>
#include <QLocale>

namespace DXComparison {

namespace {

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Collators are not safe to share between threads; each thread keeps its own, renewed when
// the default locale changes.
QCollator& collator(bool caseSensitive) {
    thread_local QCollator insensitive;
    thread_local QCollator sensitive;
    thread_local QLocale locale(QLocale::c());
    thread_local bool ready = false;
    if (!ready || locale != QLocale()) {
        locale = QLocale();
        // Qt compares code units under the C locale and ignores numeric mode there; such a
        // process sorts as English does.
        const QLocale collation = locale.language() == QLocale::C ? QLocale(QLocale::English) : locale;
        insensitive = QCollator(collation);
        insensitive.setNumericMode(true);
        insensitive.setCaseSensitivity(Qt::CaseInsensitive);
        sensitive = QCollator(collation);
        sensitive.setNumericMode(true);
        sensitive.setCaseSensitivity(Qt::CaseSensitive);
        ready = true;
    }
    return caseSensitive ? sensitive : insensitive;
}

} // namespace

int caseInsensitiveNumericCompare(const QString& first, const QString& second) {
    if (int r = sign(collator(false).compare(first, second)))
        return r;
    if (first == second)
        return 0;
    // Forced ordering: equal without case, so let case (then code units) decide.
    if (int r = sign(collator(true).compare(first, second)))
        return r;
    return sign(QString::compare(first, second, Qt::CaseSensitive));
}

int caseInsensitiveNumericLastPathComponentCompare(const QString& firstPath, const QString& secondPath) {
    return caseInsensitiveNumericCompare(QFileInfo(firstPath).fileName(), QFileInfo(secondPath).fileName());
}

} // namespace DXComparison
