#pragma once
// The text formatter for time codes the user types ("HH:MM:SS:FF"). Fields fill from the
// right (12 is 12 frames, 1:12 one second and 12 frames), "-" anywhere makes the time
// negative, and the result is the normalised text. Keeps no state.
#include <QString>
#include <QVariant>

class FWTTimeCodeFormatter {
public:
    FWTTimeCodeFormatter();

    // Parses `string`. On success *objectValue is the normalised text, the error text is
    // cleared and the answer is true. A null string answers false without an error text.
    bool getObjectValue(QVariant* objectValue, const QString& string, QString* errorDescription) const;
    // The object value is already the text.
    QString stringForObjectValue(const QVariant& objectValue) const;
};
