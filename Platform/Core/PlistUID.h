#pragma once

#include <QMetaType>
#include <QtGlobal>

namespace platform {

// A reference into a property list's object table (the keyed-archive layout points from one
// object to another with these). It is its own type so that it never passes for an integer.
struct PlistUID {
    quint64 value = 0;

    friend bool operator==(const PlistUID& a, const PlistUID& b) { return a.value == b.value; }
    friend bool operator!=(const PlistUID& a, const PlistUID& b) { return a.value != b.value; }
};

} // namespace platform

Q_DECLARE_METATYPE(platform::PlistUID)
