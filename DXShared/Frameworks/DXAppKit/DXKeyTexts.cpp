#include "DXKeyTexts.h"

#include "KeyCodes.h"
#include "KeyboardLayout.h"
#include "Object.h"

#include <QKeySequence>

using namespace platform;

namespace {

// The Qt key that names a key for display, with the keypad flag for keypad keys.
QKeyCombination displayKey(int keyCode) {
    const int qtKey = KeyCodes::qtKeyForKeyCode(keyCode);
    if (qtKey == Qt::Key_unknown) {
        return QKeyCombination(Qt::Key_unknown);
    }
    const Qt::KeyboardModifiers keypad = KeyCodes::isKeypadKey(keyCode) ? Qt::KeypadModifier : Qt::NoModifier;
    return QKeyCombination(keypad, Qt::Key(qtKey));
}

} // namespace

QString DXKeyCodeString(int keyCode) {
    if (keyCode < 0) {
        return {};
    }
    // Keys with a fixed meaning keep their names whatever the layout says.
    const QKeyCombination fixed = displayKey(keyCode);
    if (fixed.key() != Qt::Key_unknown) {
        return QKeySequence(fixed).toString(QKeySequence::NativeText);
    }
    const QString character = KeyboardLayout::current().characterForKeyCode(keyCode);
    if (!character.isEmpty() && !character.at(0).isSpace()) {
        return character.toUpper();
    }
    return {};
}

QString DXModifierFlagsString(quint32 modifierFlags) {
    const Qt::KeyboardModifiers modifiers = KeyCodes::qtModifiersForModifierFlags(modifierFlags);
    if (modifiers == Qt::NoModifier) {
        return {};
    }
    // Qt writes modifiers in the desktop's order in front of a key; take that part.
    const QString withKey = QKeySequence(QKeyCombination(modifiers, Qt::Key_A)).toString(QKeySequence::NativeText);
    return withKey.left(withKey.size() - 1);
}

QVariant DXKeyCodeTransformer::transformedValue(const QVariant& value) const {
    if (isNil(value)) {
        return {};
    }
    bool ok = false;
    const int keyCode = value.toInt(&ok);
    if (!ok) {
        return {};
    }
    return DXKeyCodeString(keyCode);
}
