#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Checks the shape of a property list before libplist parses it. libplist recurses once per
// nesting level while parsing and freeing, and copies a binary object once per reference to
// it, so a small hostile file could exhaust the stack or memory. These scans are iterative
// and bound nesting depth and the number of values the parse would produce.
class PlistStructureCheck {
public:
    // Binary ("bplist00") layout: trailer, offset table, references in range, no cycles,
    // depth and expanded value count within the limits. Returns false with a reason.
    static bool checkBinary(const QByteArray& data, int maxDepth, qint64 maxValues, QString* why);

    // XML: nesting of <dict>/<array> elements within maxDepth (comments, CDATA and
    // processing instructions are skipped).
    static bool checkXml(const QByteArray& data, int maxDepth, QString* why);
};

} // namespace platform
