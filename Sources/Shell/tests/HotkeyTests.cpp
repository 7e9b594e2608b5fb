/*
 * Tests DXHotkey and the three editors that capture a key press into it: DXHotkeyView,
 * DXHotkeyField and DXHotkeyCell. For DXHotkey, it covers the dictionary form, display and
 * key-binding strings under different keyboard layouts, equality on masked flags, and an ordering
 * that must suit std::sort. The capture tests run on a ShellFixture whose menu table holds one
 * enabled and one disabled record, so conflicts with existing shortcuts can be checked. The field
 * and the cell both write the captured hot key, as a dictionary, into the "Hotkey" property of the
 * object stored under the controller's "selection" property.
 */
#include "DXHotkeyCell.h"
#include "DXHotkeyField.h"
#include "DXHotkeyView.h"
#include "KeyboardLayout.h"
#include "ShellTestFixture.h"

#include <QKeyEvent>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <random>

using namespace platform;
using namespace shelltest;

namespace {

// A dictionary yields a hot key only when it has a key code and one of the two flag keys.
// "ModifierFlags" wins over "ModifierCode" when both are present. Extra low bits such as 0x108 are
// dropped on reading, and a key code of -1 is accepted.
TEST(DXHotkey, DictionaryForm) {
    const struct {
        QVariantMap dictionary;
        bool made;
        int keyCode;
        quint32 flags;
    } rows[] = {
        {{{"KeyCode", 0}, {"ModifierFlags", qint64(Cmd)}}, true, 0, Cmd},
        {{{"KeyCode", 0}, {"ModifierCode", qint64(Cmd | Shift)}}, true, 0, Cmd | Shift}, // the old spelling
        {{{"KeyCode", 0}, {"ModifierFlags", qint64(Cmd)}, {"ModifierCode", qint64(Shift)}}, true, 0, Cmd},
        {{{"KeyCode", 5}}, false, 0, 0},                                            // no flags
        {{{"ModifierFlags", qint64(Cmd)}}, false, 0, 0},                            // no key code
        {{{"KeyCode", 122}, {"ModifierFlags", qint64(Fn | 0x108)}}, true, 122, Fn}, // low bits masked
        {{{"KeyCode", -1}, {"ModifierFlags", 0}}, true, -1, 0},
    };
    for (const auto& row : rows) {
        const std::optional<DXHotkey> hotkey = DXHotkey::hotkeyWithDictionary(row.dictionary);
        ASSERT_EQ(hotkey.has_value(), row.made);
        if (hotkey) {
            EXPECT_EQ(hotkey->keyCode(), row.keyCode);
            EXPECT_EQ(hotkey->modifierFlags(), row.flags);
        }
    }
    // The flags are stored as set, unmasked.
    const DXHotkey stored(7, Cmd | 0x108);
    // Writing keeps the flags exactly as given, 0x108 included; only reading back through
    // hotkeyWithDictionary masks them, leaving Cmd.
    EXPECT_EQ(stored.dictionaryRepresentation().value("ModifierFlags").toLongLong(), qint64(Cmd | 0x108));
    EXPECT_EQ(DXHotkey::hotkeyWithDictionary(stored.dictionaryRepresentation())->modifierFlags(), Cmd);
}

TEST(DXHotkey, TextsAndKeyBindingCharacters) {
    // The layout is chosen before the reload, so the letter names below come from the US layout.
    qputenv("XKB_DEFAULT_LAYOUT", "us");
    KeyboardLayout::reload();
    const DXHotkey empty = DXHotkey::emptyHotkey();
    // An empty hot key gives null strings. An invalid key code gives an empty but non-null binding
    // string, and the next two checks keep those two cases apart.
    EXPECT_TRUE(empty.stringValue().isNull());
    EXPECT_TRUE(empty.debugDescription().isNull());
    EXPECT_EQ(DXHotkey::keyBindingCharacterStringForKeyCode(-1), QStringLiteral(""));
    EXPECT_FALSE(DXHotkey::keyBindingCharacterStringForKeyCode(-1).isNull());

    EXPECT_EQ(DXHotkey(0, Cmd | Shift).stringValue(), QStringLiteral("Ctrl+Shift+A"));
    EXPECT_EQ(DXHotkey(0, Cmd | Shift).debugDescription(),
              QStringLiteral("Ctrl+Shift+A - ModifierFlags:1179648 KeyCode:0"));

    // Each of these key codes maps to one fixed character, whatever the layout.
    const std::pair<int, char16_t> bindings[] = {
        {96, 0xF708},  {117, 0x007F}, {51, 0x0008},  {36, 0x000D},  {48, 0x0009},  {53, 0x001B},  {76, 0x0003},
        {122, 0xF704}, {111, 0xF70F}, {105, 0xF710}, {80, 0xF716},  {114, 0xF746}, {115, 0xF729}, {119, 0xF72B},
        {116, 0xF72C}, {121, 0xF72D}, {123, 0xF702}, {124, 0xF703}, {125, 0xF701}, {126, 0xF700},
    };
    for (const auto& [code, character] : bindings) {
        EXPECT_EQ(DXHotkey::keyBindingCharacterStringForKeyCode(code), QString(QChar(character))) << "key " << code;
    }
    EXPECT_EQ(DXHotkey::keyBindingCharacterStringForKeyCode(0), QStringLiteral("a"));
    // A modifier key on its own has no binding character and gives an empty string.
    EXPECT_EQ(DXHotkey::keyBindingCharacterStringForKeyCode(KeyCodes::KeyShift), QStringLiteral(""));
    EXPECT_EQ(DXHotkey::keyBindingStringForKeyCode(0, Cmd | Opt | Shift | KeyCodes::ControlKeyMask),
              QStringLiteral("@^~$a"));
    EXPECT_EQ(DXHotkey::modifierStringForModifierFlags(Shift | Cmd), QStringLiteral("@$"));

    // A non-ASCII layout still gives letters for key equivalents.
    qputenv("XKB_DEFAULT_LAYOUT", "ru");
    KeyboardLayout::reload();
    // Under a non-Latin layout, key code 0 still gives the Latin letter.
    EXPECT_EQ(DXHotkey::characterStringForKeyCode(0), QStringLiteral("a"));
    // The variable is unset and the layout reloaded, so later tests see the default layout again.
    qunsetenv("XKB_DEFAULT_LAYOUT");
    KeyboardLayout::reload();
}

TEST(DXHotkey, EqualityUsesMaskedFlags) {
    // Bits outside the modifier mask, such as 0x100, are ignored. A different modifier or a
    // different key code still makes the keys unequal.
    EXPECT_TRUE(DXHotkey(0, Cmd | 0x100).isEqualTo(DXHotkey(0, Cmd)));
    EXPECT_FALSE(DXHotkey(0, Cmd).isEqualTo(DXHotkey(0, Cmd | Shift)));
    EXPECT_FALSE(DXHotkey(0, Cmd).isEqualTo(DXHotkey(1, Cmd)));
}

// Sorting must be well defined: hot keys without text are equal to each other and last, so
// the order is a strict weak order that std::sort may rely on.
TEST(DXHotkey, ComparisonIsAStrictWeakOrder) {
    // Both default hot keys and the one with key code -1 have no text, so they must compare equal
    // to each other.
    std::vector<DXHotkey> keys = {DXHotkey(),       DXHotkey(0, Cmd),    DXHotkey(18, Cmd), DXHotkey(-1, Cmd),
                                  DXHotkey(19, 0),  DXHotkey(122, 0),    DXHotkey(111, 0),  DXHotkey(0, 0),
                                  DXHotkey(200, 0), DXHotkey(11, Shift), DXHotkey(),        DXHotkey(45, Cmd)};
    for (const DXHotkey& a : keys) {
        EXPECT_EQ(a.compare(a), 0);
        for (const DXHotkey& b : keys) {
            // Antisymmetry: swapping the operands must flip the sign of the result.
            EXPECT_EQ(a.compare(b), -b.compare(a))
                << a.stringValue().toStdString() << " / " << b.stringValue().toStdString();
            for (const DXHotkey& c : keys) {
                if (a.compare(b) < 0 && b.compare(c) < 0) {
                    EXPECT_LT(a.compare(c), 0);
                }
                if (a.compare(b) == 0 && b.compare(c) == 0) {
                    EXPECT_EQ(a.compare(c), 0);
                }
            }
        }
    }
    EXPECT_EQ(DXHotkey().compare(DXHotkey(-1, Cmd)), 0);
    EXPECT_GT(DXHotkey().compare(DXHotkey(0, 0)), 0);
    EXPECT_LT(DXHotkey(0, 0).compare(DXHotkey()), 0);
    // "F2" before "F10": numbers compare by value.
    EXPECT_LT(DXHotkey(120, 0).compare(DXHotkey(109, 0)), 0);

    // The fixed seed keeps the shuffles, and so any failure, reproducible.
    std::mt19937 engine(7);
    for (int round = 0; round < 20; ++round) {
        std::shuffle(keys.begin(), keys.end(), engine);
        std::sort(keys.begin(), keys.end());
        // Keys without text must end up last after every sort.
        EXPECT_TRUE(keys.back().stringValue().isEmpty());
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    }
    // An empty map sorts after a real hot key. A map with a key code but no flags is not a hot
    // key, so it ties with an empty map.
    EXPECT_EQ(DXHotkeyComparison::compare(DXHotkey(0, 0).dictionaryRepresentation(), QVariantMap()), -1);
    EXPECT_EQ(DXHotkeyComparison::compare(QVariantMap(), QVariantMap{{"KeyCode", 3}}), 0);
}

// Capturing a key in the hot-key editor.
class HotkeyCapture : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // Capture Frame (enabled) holds Ctrl plus key 40, and Loop (disabled) holds Ctrl plus key
        // 37; these drive the conflict rows below.
        setTable(table({{
            menuRecord(QStringLiteral("Capture Frame"), 4001, true, hotkey(40, Cmd)),
            menuRecord(QStringLiteral("Loop"), 4008, false, hotkey(37, Cmd)),
        }}));
        editor.setRepresentedHotkey(DXHotkey(0, Cmd));
    }
    // Returns whether the editor consumed the press. Unconsumed keys go on to the editor's normal
    // handling.
    bool press(int qtKey, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, qtKey, modifiers);
        return editor.handleEvent(&event);
    }
    DXHotkeyView editor;
};

TEST_F(HotkeyCapture, KeysEndOrContinueEditing) {
    const struct {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        bool taken;
        int keyCode; // the represented hot key afterwards
        quint32 flags;
    } rows[] = {
        {Qt::Key_Return, Qt::NoModifier, false, 0, Cmd},     // ends editing as usual
        {Qt::Key_Escape, Qt::NoModifier, true, 0, Cmd},      // ends without change
        {Qt::Key_Tab, Qt::NoModifier, false, 0, Cmd},        // moves on
        {Qt::Key_Backtab, Qt::ShiftModifier, false, 0, Cmd}, // moves back
        {Qt::Key_A, Qt::ControlModifier, true, 0, Cmd},      // the same combination
        {Qt::Key_K, Qt::ControlModifier, true, 0, Cmd},      // taken by an enabled record: refused
        {Qt::Key_L, Qt::ControlModifier, true, 37, Cmd},     // only a disabled record has it: accepted
        {Qt::Key_F5, Qt::NoModifier, true, 96, Fn},          // keeps the function bit
        {Qt::Key_Tab, Qt::ControlModifier, true, 48, Cmd},   // Tab with a modifier is captured
        {Qt::Key_Shift, Qt::ShiftModifier, false, 48, Cmd},  // a modifier alone is not a key
    };
    // Rows run in order on one editor, so each row's expected hot key is whatever the earlier rows
    // left. Return, Tab and Backtab are not consumed, and Escape is consumed without changing the
    // hot key.
    for (const auto& row : rows) {
        EXPECT_EQ(press(row.qtKey, row.modifiers), row.taken) << "Qt key 0x" << std::hex << row.qtKey;
        ASSERT_TRUE(editor.representedHotkey());
        EXPECT_EQ(editor.representedHotkey()->keyCode(), row.keyCode) << "Qt key 0x" << std::hex << row.qtKey;
        EXPECT_EQ(editor.representedHotkey()->modifierFlags(), row.flags) << "Qt key 0x" << std::hex << row.qtKey;
    }
    // With nothing represented, the editor does not capture, so the press passes through as text.
    editor.setRepresentedHotkey(std::nullopt);
    EXPECT_FALSE(press(Qt::Key_A, Qt::ControlModifier)); // nothing represented: typed as text
}

TEST_F(HotkeyCapture, FieldShowsPromptAndStoresIntoTheSelectedRecord) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new DXHotkeyField;
    auto* other = new QLineEdit;
    layout->addWidget(field);
    layout->addWidget(other);
    QObject selection;
    QObject controller;
    // The field finds the record to update through the controller's "selection" property.
    controller.setProperty("selection", QVariant::fromValue<QObject*>(&selection));
    field->setHotKeyController(&controller);
    field->setHotkey(DXHotkey(0, Cmd));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Focus goes elsewhere first, so the field shows its hot key text rather than the capture
    // prompt.
    other->setFocus();
    EXPECT_EQ(field->text(), QStringLiteral("Ctrl+A"));

    // Focusing the field clears its text and shows the prompt until a key is pressed.
    field->setFocus();
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Press Shortcut"));
    EXPECT_TRUE(field->text().isEmpty());
    QTest::keyClick(field, Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(field->hotkey().keyCode(), 38);
    EXPECT_EQ(field->hotkey().modifierFlags(), Cmd | Shift);
    // The capture is stored into the selection as a dictionary, as well as kept in the field.
    EXPECT_EQ(selection.property("Hotkey").toMap(), DXHotkey(38, Cmd | Shift).dictionaryRepresentation());
    EXPECT_FALSE(field->hasFocus()); // capturing ends editing
    EXPECT_EQ(field->text(), QStringLiteral("Ctrl+Shift+J"));
}

TEST_F(HotkeyCapture, CellEditsATableColumn) {
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), DXHotkey(0, Cmd).dictionaryRepresentation(), Qt::EditRole);
    DXHotkeyCell cell;
    QObject selection;
    QObject controller;
    controller.setProperty("selection", QVariant::fromValue<QObject*>(&selection));
    cell.setHotKeyController(&controller);
    EXPECT_EQ(cell.displayText(model.index(0, 0).data(), QLocale()), QStringLiteral("Ctrl+A"));

    // The editor is created without a parent, so the unique_ptr owns and deletes it.
    std::unique_ptr<QWidget> widget(cell.createEditor(nullptr, {}, model.index(0, 0)));
    auto* view = qobject_cast<DXHotkeyView*>(widget.get());
    ASSERT_TRUE(view);
    cell.setEditorData(view, model.index(0, 0));
    EXPECT_EQ(view->editedCell(), &cell);
    // No item view is involved, so this connection writes the committed editor data into the
    // model.
    QObject::connect(&cell, &QAbstractItemDelegate::commitData,
                     [&](QWidget* editor) { cell.setModelData(editor, &model, model.index(0, 0)); });
    QKeyEvent key(QEvent::KeyPress, Qt::Key_F7, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &key);
    // The model receives the captured key in dictionary form, and the selection receives it too.
    EXPECT_EQ(DXHotkey::hotkeyWithDictionary(model.index(0, 0).data().toMap())->keyCode(), 98);
    EXPECT_EQ(selection.property("Hotkey").toMap().value("KeyCode").toInt(), 98);
    EXPECT_EQ(view->editedCell(), nullptr);
    EXPECT_FALSE(view->representedHotkey());
    // The cell sorts by the same rule as DXHotkeyComparison: a real hot key comes before an empty
    // map.
    EXPECT_TRUE(DXHotkeyCell::lessThan(DXHotkey(0, 0).dictionaryRepresentation(), QVariantMap()));
}

} // namespace
