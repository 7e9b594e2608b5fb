/*
 * Builds libxkbcommon keymaps and tells which characters a key at a given position types in them.
 * current() fills one process-wide layout, guarded by a mutex, on first use. It tries the X
 * server's keymap and active group, then names from the environment, then "us". reload() empties
 * that slot, so the next current() builds the layout again. Lookups turn a virtual key code into
 * an evdev code through KeyCodes, then add 8 to get the X keycode xkbcommon indexes by.
 * asciiCharacterForKeyCode switches to a separately kept US layout when the current one types no
 * Latin letters.
 */
#include "KeyboardLayout.h"

#include "KeyCodes.h"

#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>

#include <functional>

#include <xkbcommon/xkbcommon.h>
#ifdef FW_HAVE_XKBCOMMON_X11
#include <xkbcommon/xkbcommon-x11.h>
#endif

namespace platform {

namespace {

// xkbcommon names keys by X keycode, which is the evdev code plus 8.
constexpr xkb_keycode_t X11KeycodeOffset = 8;
// evdev code of the A key: where a Latin layout has its "a".
constexpr int EvdevKeyA = 30;

// Lets unique_ptr release contexts and keymaps through xkbcommon's unref calls instead of delete.
struct ContextDeleter {
    void operator()(xkb_context* c) const { xkb_context_unref(c); }
};
struct KeymapDeleter {
    void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
};
using ContextPtr = std::unique_ptr<xkb_context, ContextDeleter>;
using KeymapPtr = std::unique_ptr<xkb_keymap, KeymapDeleter>;

ContextPtr newContext() {
    ContextPtr context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (context) {
        // A layout that does not compile is reported by its null result; xkbcommon's own
        // messages about it would only repeat that on stderr.
        xkb_context_set_log_level(context.get(), XKB_LOG_LEVEL_CRITICAL);
    }
    return context;
}

} // namespace

// The keymap is compiled from the context. group picks which layout of a multi-layout keymap
// lookups read; it stays 0 for layouts built from names.
struct KeyboardLayout::Impl {
    ContextPtr context;
    KeymapPtr keymap;
    xkb_layout_index_t group = 0;

    // Level 0 is the unshifted level. Each keysym with a Unicode value adds a character, and
    // keysyms without one are skipped. The text can therefore be empty or longer than one
    // character, and it is empty when the key or level is absent from the keymap.
    QString character(int evdevCode, xkb_level_index_t level = 0) const {
        // For example, evdev code 30 (the A key) becomes X keycode 38.
        const xkb_keycode_t key = xkb_keycode_t(evdevCode) + X11KeycodeOffset;
        const xkb_keysym_t* syms = nullptr;
        const int count = xkb_keymap_key_get_syms_by_level(keymap.get(), key, group, level, &syms);
        QString text;
        for (int i = 0; i < count; ++i) {
            const uint32_t ucs = xkb_keysym_to_utf32(syms[i]);
            if (ucs != 0) {
                const char32_t c = char32_t(ucs);
                text += QString::fromUcs4(&c, 1);
            }
        }
        return text;
    }
};

KeyboardLayout::KeyboardLayout(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
KeyboardLayout::~KeyboardLayout() = default;

std::unique_ptr<KeyboardLayout> KeyboardLayout::fromNames(const QString& layout, const QString& variant) {
    auto impl = std::make_unique<Impl>();
    impl->context = newContext();
    if (!impl->context) {
        return nullptr;
    }
    const QByteArray layoutName = layout.toUtf8();
    const QByteArray variantName = variant.toUtf8();
    xkb_rule_names names{};
    // A null field, not an empty string, is what lets xkbcommon fill it from the environment or
    // its default. The byte arrays must outlive the compile call, because the names point into
    // them.
    names.layout = layout.isEmpty() ? nullptr : layoutName.constData();
    names.variant = variant.isEmpty() ? nullptr : variantName.constData();
    impl->keymap.reset(xkb_keymap_new_from_names(impl->context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!impl->keymap) {
        return nullptr;
    }
    return std::unique_ptr<KeyboardLayout>(new KeyboardLayout(std::move(impl)));
}

namespace {

#ifdef FW_HAVE_XKBCOMMON_X11
// The X server's keymap and the group in use, when the application runs on X.
std::unique_ptr<KeyboardLayout>
fromXServer(const std::function<std::unique_ptr<KeyboardLayout>(ContextPtr, KeymapPtr, xkb_layout_index_t)>& make) {
    // A plain QCoreApplication has no X native interface, so the cast fails and the caller falls
    // back to layout names.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) {
        return nullptr;
    }
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) {
        return nullptr;
    }
    xcb_connection_t* connection = x11->connection();
    if (!xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
        return nullptr;
    }
    const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
    if (device < 0) {
        return nullptr;
    }
    ContextPtr context = newContext();
    if (!context) {
        return nullptr;
    }
    KeymapPtr keymap(xkb_x11_keymap_new_from_device(context.get(), connection, device, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) {
        return nullptr;
    }
    xkb_layout_index_t group = 0;
    // The effective layout includes latched and locked groups, so a user switched to a second
    // layout gets that layout's characters. If no state can be read, group 0 stays.
    if (xkb_state* state = xkb_x11_state_new_from_device(keymap.get(), connection, device)) {
        group = xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE);
        xkb_state_unref(state);
    }
    // The layout is built by the caller's factory, because KeyboardLayout's constructor and Impl
    // are private to the class.
    return make(std::move(context), std::move(keymap), group);
}
#endif

QMutex& currentMutex() {
    static QMutex mutex;
    return mutex;
}

std::unique_ptr<KeyboardLayout>& currentSlot() {
    static std::unique_ptr<KeyboardLayout> layout;
    return layout;
}

} // namespace

// The returned reference stays valid only until reload() resets the slot, which deletes the
// layout.
KeyboardLayout& KeyboardLayout::current() {
    QMutexLocker lock(&currentMutex());
    auto& slot = currentSlot();
    if (!slot) {
#ifdef FW_HAVE_XKBCOMMON_X11
        slot = fromXServer([](ContextPtr context, KeymapPtr keymap, xkb_layout_index_t group) {
            auto impl = std::make_unique<Impl>();
            impl->context = std::move(context);
            impl->keymap = std::move(keymap);
            impl->group = group;
            return std::unique_ptr<KeyboardLayout>(new KeyboardLayout(std::move(impl)));
        });
#endif
        // The fallback order is: the X server's keymap, then environment names with "us" as their
        // default, then "us" named outright.
        if (!slot) {
            // Empty names let xkbcommon take XKB_DEFAULT_* from the environment, else "us".
            slot = fromNames({});
        }
        if (!slot) {
            slot = fromNames(QStringLiteral("us"));
        }
        Q_ASSERT(slot); // the "us" layout ships with xkb-data, which libxkbcommon needs
    }
    return *slot;
}

void KeyboardLayout::reload() {
    QMutexLocker lock(&currentMutex());
    currentSlot().reset();
}

QString KeyboardLayout::characterForKeyCode(int keyCode) const {
    const int evdev = KeyCodes::evdevCodeForKeyCode(keyCode);
    if (evdev < 0) {
        return {};
    }
    const QString text = d->character(evdev);
    // Keypad keys type their digit or operator on the NumLock level: that is the key's
    // character, as its printed label says.
    if (text.isEmpty() && KeyCodes::isKeypadKey(keyCode)) {
        return d->character(evdev, 1);
    }
    return text;
}

bool KeyboardLayout::isAsciiCapable() const {
    // Looks at the character on the A key. A US layout gives "a" and passes; a Cyrillic layout
    // gives a non-ASCII letter and fails.
    const QString a = d->character(EvdevKeyA);
    return a.size() == 1 && a.at(0).unicode() < 0x80 && a.at(0).isLetter();
}

QString KeyboardLayout::name() const {
    const char* layoutName = xkb_keymap_layout_get_name(d->keymap.get(), d->group);
    return layoutName ? QString::fromUtf8(layoutName) : QString();
}

QString KeyboardLayout::asciiCharacterForKeyCode(int keyCode) {
    KeyboardLayout& layout = current();
    if (layout.isAsciiCapable()) {
        return layout.characterForKeyCode(keyCode);
    }
    // Built once on first need and kept for the process, with thread-safe static initialisation.
    // If it does not compile, every answer is empty.
    static const std::unique_ptr<KeyboardLayout> us = fromNames(QStringLiteral("us"));
    return us ? us->characterForKeyCode(keyCode) : QString();
}

} // namespace platform
