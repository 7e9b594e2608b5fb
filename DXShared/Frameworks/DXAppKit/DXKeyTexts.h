#pragma once

#include "ValueTransformer.h"

#include <QString>
#include <QtGlobal>

// Texts of key combinations in the menu style of the desktop ("Ctrl+Shift+A"), from the
// stored virtual key codes and modifier flags.

// The key's name: the character its key types in the current layout (upper-cased; "A"),
// else the name of the key ("F5", "Left", "Space", "Num+1"); empty for no key (-1) or an
// unknown key.
QString DXKeyCodeString(int keyCode);

// The modifiers as menus show them, each followed by "+", in the desktop's order
// ("Ctrl+Shift+"); only Shift, Control, Option and Command show.
QString DXModifierFlagsString(quint32 modifierFlags);

// Key code (a number) -> its name; nothing for nothing. No reverse.
class DXKeyCodeTransformer : public platform::ValueTransformer {
public:
    inline static const QString ClassName = QStringLiteral("DXKeyCodeTransformer");
    QVariant transformedValue(const QVariant& value) const override;
};
