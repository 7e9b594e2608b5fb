#pragma once
// Plain-language names of tint colours, for the colour-correction button: the nearest
// colour of an authored name table ("ColorNames.plist" in the resources: an array of
// {"Name", "Red", "Green", "Blue"}), by hue and saturation, hue wrapping round; "Light …"
// for pale tints. White, Black and Brown never name a tint.
#include <QList>
#include <QString>

namespace FWTColorNaming {

struct NamedColor {
    QString name;
    double red = 0, green = 0, blue = 0;
};

// Hue and saturation (0 … 1) of unclamped components; hue 0 for greys.
void hueSaturation(double red, double green, double blue, double* hue, double* saturation);

// The table from the resources (loaded once); empty when it is missing.
const QList<NamedColor>& colorTable();

// The localised name for the colour from `table` (the resource table by default); empty when
// the table names no colour.
QString crayonName(double red, double green, double blue, const QList<NamedColor>& table = colorTable());

// The colour-correction button's title: "%@ Tint" with the crayon name when the tint's
// saturation exceeds 0.002, else "Neutral".
QString tintTitle(double red, double green, double blue);

} // namespace FWTColorNaming
