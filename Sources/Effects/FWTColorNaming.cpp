/*
 * Names a tint by comparing its hue and saturation with each entry of a resource colour table and
 * taking the nearest entry. The chosen name is then placed into localised "Light %@" or "%@ Tint"
 * templates. hueSaturation is the shared conversion used both for the input and for every table
 * entry. colorTable reads the resource once per process, and crayonName uses it by default.
 */
#include "FWTColorNaming.h"

#include "Bundle.h"
#include "LocalizedString.h"
#include "PropertyList.h"

#include <algorithm>
#include <cmath>

namespace FWTColorNaming {

namespace {

const QString DocumentTable = QStringLiteral("FWTDocument");

} // namespace

// This is the HSV hue and saturation. For (1, 0.5, 0): high 1, low 0, delta 1, so saturation is 1,
// and red is highest, giving fmod(0.5, 6) = 0.5 and a hue of 0.5 / 6 ≈ 0.083.
void hueSaturation(double r, double g, double b, double* hue, double* saturation) {
    const double high = std::max({r, g, b});
    const double low = std::min({r, g, b});
    const double delta = high - low;
    *saturation = high > 0 ? delta / high : 0.0;
    double h = 0;
    if (delta > 0) {
        if (high == r)
            h = std::fmod((g - b) / delta, 6.0);
        else if (high == g)
            h = (b - r) / delta + 2.0;
        else
            h = (r - g) / delta + 4.0;
        h /= 6.0;
        // Hue goes negative when red is highest and blue exceeds green. For (1, 0, 0.5), the raw
        // value is -0.5 / 6 ≈ -0.083, which wraps to about 0.917.
        if (h < 0)
            h += 1.0;
    }
    *hue = h;
}

const QList<NamedColor>& colorTable() {
    // The static is built on the first call only. Entries without a name are skipped, and missing
    // components read as 0.
    static const QList<NamedColor> table = [] {
        QList<NamedColor> colors;
        const QString path =
            platform::Bundle::mainBundle()->pathForResource(QStringLiteral("ColorNames"), QStringLiteral("plist"));
        const std::optional<QVariant> list = path.isEmpty() ? std::nullopt : platform::PropertyList::fromFile(path);
        if (!list)
            return colors;
        for (const QVariant& entry : list->toList()) {
            const QVariantMap m = entry.toMap();
            const QString name = m.value(QStringLiteral("Name")).toString();
            if (name.isEmpty())
                continue;
            colors.append({name, m.value(QStringLiteral("Red")).toDouble(), m.value(QStringLiteral("Green")).toDouble(),
                           m.value(QStringLiteral("Blue")).toDouble()});
        }
        return colors;
    }();
    return table;
}

QString crayonName(double red, double green, double blue, const QList<NamedColor>& table) {
    double h = 0, s = 0;
    hueSaturation(red, green, blue, &h, &s);
    const NamedColor* best = nullptr;
    double bestDistance = 0;
    for (const NamedColor& color : table) {
        // These three names are never chosen, even when one would be nearest.
        if (color.name == QLatin1String("White") || color.name == QLatin1String("Black")
            || color.name == QLatin1String("Brown"))
            continue;
        double h2 = 0, s2 = 0;
        hueSaturation(color.red, color.green, color.blue, &h2, &s2);
        double d = std::abs(h - h2);
        // Hue wraps round: 0.95 against 0.05 gives d = 0.9, which becomes -0.1. The sign does not
        // matter because d is squared.
        if (d > 0.5)
            d -= 1.0; // hue wraps round
        const double distance = std::sqrt((s - s2) * (s - s2) + d * d);
        // On an exact tie the earlier table entry is kept, because the comparison is strict.
        if (!best || distance < bestDistance) {
            best = &color;
            bestDistance = distance;
        }
    }
    if (!best)
        return {};
    const QString name = platform::localizedString(QStringLiteral("ColorNames"), best->name, best->name);
    // The prefix depends on the input colour's saturation, not the matched entry's. Below 0.1, the
    // name is wrapped in the "Light %@" template.
    if (s < 0.1)
        return platform::localizedString(DocumentTable, QStringLiteral("ColorCorrectionLeight"),
                                         QStringLiteral("Light %@"))
            .replace(QLatin1String("%@"), name);
    return name;
}

QString tintTitle(double red, double green, double blue) {
    double h = 0, s = 0;
    hueSaturation(red, green, blue, &h, &s);
    // Near-greys read as neutral. For example, (1, 1, 0.999) has a saturation of 0.001 and gives
    // "Neutral".
    if (s > 0.002)
        return platform::localizedString(DocumentTable, QStringLiteral("ColorCorrectionTint"),
                                         QStringLiteral("%@ Tint"))
            .replace(QLatin1String("%@"), crayonName(red, green, blue));
    return platform::localizedString(DocumentTable, QStringLiteral("ColorCorrectionNeutral"),
                                     QStringLiteral("Neutral"));
}

} // namespace FWTColorNaming
