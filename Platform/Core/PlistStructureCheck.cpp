/*
 * Checks the structure of a property list before it is parsed, so that malformed, cyclic, deeply
 * nested or NUL-holding input is rejected. For binary lists, checkBinary validates the trailer and
 * offset table, then walks the object graph from the top object with an explicit stack, so deep
 * input cannot exhaust the call stack. It rejects bad length fields of strings and containers,
 * references out of range, cycles, NUL characters in strings, non-string dictionary keys, too much
 * nesting and too many values. For XML, checkXml rejects NUL bytes and all-zero character
 * references, and counts dict/array nesting. Both stop at the first failure and report it through
 * fail().
 */
#include "PlistStructureCheck.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// Stores the reason only when the caller passed a place for it, and returns false so callers can
// return the result directly.
bool fail(QString* why, const QString& text) {
    if (why) {
        *why = text;
    }
    return false;
}

// Reads size bytes as an unsigned big-endian number; bytes 01 02 give 0x0102 = 258. Callers keep
// size at most 8, so the result fits in 64 bits.
quint64 readBigEndian(const uchar* p, int size) {
    quint64 v = 0;
    for (int i = 0; i < size; ++i) {
        v = (v << 8) | p[i];
    }
    return v;
}

struct Container {
    quint64 refsStart = 0; // byte offset of the first reference
    quint64 refCount = 0;  // number of references (twice the count for dictionaries)
};

} // namespace

bool PlistStructureCheck::checkBinary(const QByteArray& data, int maxDepth, qint64 maxValues, QString* why) {
    const quint64 size = quint64(data.size());
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    // The header is 8 bytes and the trailer the last 32, so any shorter input cannot be a binary
    // list.
    if (size < 8 + 32 || std::memcmp(bytes, "bplist00", 8) != 0) {
        return fail(why, QStringLiteral("not a binary property list"));
    }
    const uchar* trailer = bytes + size - 32;
    // Trailer bytes 6 and 7 give the width of each offset-table entry and of each object
    // reference; bytes 8, 16 and 24 start the 8-byte object count, top object index and
    // offset-table position.
    const int offsetSize = trailer[6];
    const int refSize = trailer[7];
    const quint64 objectCount = readBigEndian(trailer + 8, 8);
    const quint64 top = readBigEndian(trailer + 16, 8);
    const quint64 tableOffset = readBigEndian(trailer + 24, 8);
    const quint64 tableEnd = size - 32;
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8) {
        return fail(why, QStringLiteral("bad offset or reference size"));
    }
    // The count is tested by division so a huge objectCount cannot overflow; a 20-byte table with
    // 2-byte entries allows at most 10 objects.
    if (objectCount == 0 || top >= objectCount || tableOffset < 8 || tableOffset > tableEnd
        || objectCount > (tableEnd - tableOffset) / quint64(offsetSize)) {
        return fail(why, QStringLiteral("bad object table"));
    }

    std::vector<quint64> offsets(objectCount);
    for (quint64 i = 0; i < objectCount; ++i) {
        offsets[i] = readBigEndian(bytes + tableOffset + i * offsetSize, offsetSize);
        // Keeping each object between the header and the offset table makes every later marker
        // read land inside the data.
        if (offsets[i] < 8 || offsets[i] >= tableOffset) {
            return fail(why, QStringLiteral("object offset out of range"));
        }
    }

    // Length of a string object's characters and where they start; false when malformed.
    auto stringAt = [&](quint64 index, quint64* start, quint64* length, int* unit) -> bool {
        quint64 pos = offsets[index];
        const int kind = bytes[pos] >> 4;
        if (kind != 0x5 && kind != 0x6) {
            return false;
        }
        *unit = kind == 0x6 ? 2 : 1;
        // The low nibble is the length; 0xF means an integer marker 0x1N follows with the length
        // in 2^N bytes, so 0x11 means a 2-byte length.
        quint64 count = bytes[pos] & 0x0F;
        ++pos;
        if (count == 0x0F) {
            if (pos >= tableOffset || (bytes[pos] >> 4) != 0x1) {
                return false;
            }
            // Widths above 8 bytes are rejected so readBigEndian never reads past 64 bits.
            const int width = 1 << (bytes[pos] & 0x0F);
            if (width > 8 || pos + 1 + width > tableOffset) {
                return false;
            }
            count = readBigEndian(bytes + pos + 1, width);
            pos += 1 + width;
        }
        // Dividing keeps count times unit from overflowing; UTF-16 strings (kind 6) take 2 bytes
        // per character.
        if (count > (tableOffset - pos) / quint64(*unit)) {
            return false;
        }
        *start = pos;
        *length = count;
        return true;
    };

    // Strings must hold no NUL character: libplist cuts a value at it and aborts on such a
    // key, so the string would come out wrong or not at all.
    auto stringIsSafe = [&](quint64 index) -> bool {
        quint64 start = 0;
        quint64 length = 0;
        int unit = 1;
        if (!stringAt(index, &start, &length, &unit)) {
            return false;
        }
        for (quint64 i = 0; i < length; ++i) {
            const uchar* c = bytes + start + i * unit;
            // A UTF-16 character is NUL only when both of its bytes are zero.
            if (c[0] == 0 && (unit == 1 || c[1] == 0)) {
                return false;
            }
        }
        return true;
    };

    // Dictionary keys must be strings.
    auto keysAreSafe = [&](quint64 refsStart, quint64 count) -> bool {
        for (quint64 k = 0; k < count; ++k) {
            const quint64 key = readBigEndian(bytes + refsStart + k * refSize, refSize);
            // stringIsSafe also fails for any object that is not a string, which is what enforces
            // string keys.
            if (key >= objectCount || !stringIsSafe(key)) {
                return false;
            }
        }
        return true;
    };

    // Where the references of a container object lie; refCount 0 for scalars.
    auto containerAt = [&](quint64 index, Container* out) -> bool {
        quint64 pos = offsets[index];
        const uchar marker = bytes[pos];
        const int kind = marker >> 4;
        *out = {};
        if (kind == 0x5 || kind == 0x6) {
            return stringIsSafe(index);
        }
        // Other kinds have no references and are accepted without looking at their payload.
        if (kind != 0xA && kind != 0xC && kind != 0xD) {
            return true;
        }
        quint64 count = marker & 0x0F;
        ++pos;
        if (count == 0x0F) {
            if (pos >= tableOffset || (bytes[pos] >> 4) != 0x1) {
                return false;
            }
            const int width = 1 << (bytes[pos] & 0x0F);
            if (width > 8 || pos + 1 + width > tableOffset) {
                return false;
            }
            count = readBigEndian(bytes + pos + 1, width);
            pos += 1 + width;
        }
        // A dictionary lists all key references and then all value references, so it needs twice
        // count references, and only the first count are keys.
        const quint64 refs = kind == 0xD ? count * 2 : count;
        // Bounding count first keeps count * 2 from overflowing before the division test.
        if (count > tableOffset || refs > (tableOffset - pos) / quint64(refSize)) {
            return false;
        }
        out->refsStart = pos;
        out->refCount = refs;
        return kind != 0xD || keysAreSafe(pos, count);
    };

    // InProgress marks objects on the current path, so meeting one again is a cycle; Done objects
    // keep their final depth and value totals for reuse when shared.
    enum : uchar { Unvisited, InProgress, Done };
    std::vector<uchar> state(objectCount, Unvisited);
    std::vector<int> depth(objectCount, 0);
    std::vector<qint64> values(objectCount, 0);

    struct Frame {
        quint64 index;
        Container container;
        quint64 next;
    };
    std::vector<Frame> stack;
    // An object counts as depth 1 and one value by itself; children add to these as they finish.
    auto push = [&](quint64 index) -> bool {
        Container c;
        if (!containerAt(index, &c)) {
            return false;
        }
        state[index] = InProgress;
        depth[index] = 1;
        values[index] = 1;
        stack.push_back({index, c, 0});
        return true;
    };
    if (!push(top)) {
        return fail(why, QStringLiteral("malformed object or a string with a NUL character"));
    }
    while (!stack.empty()) {
        Frame& frame = stack.back();
        // All references have been read, so the totals of every child are already included.
        if (frame.next == frame.container.refCount) {
            state[frame.index] = Done;
            stack.pop_back();
            continue;
        }
        const quint64 child = readBigEndian(bytes + frame.container.refsStart + frame.next * refSize, refSize);
        const quint64 parent = frame.index;
        ++frame.next;
        if (child >= objectCount) {
            return fail(why, QStringLiteral("object reference out of range"));
        }
        if (state[child] == InProgress) {
            return fail(why, QStringLiteral("object references itself"));
        }
        if (state[child] == Unvisited) {
            // The stack size is the depth of the current path, so pushing another frame would
            // exceed the limit.
            if (int(stack.size()) >= maxDepth) {
                return fail(why, QStringLiteral("nested too deeply"));
            }
            if (!push(child)) {
                return fail(why, QStringLiteral("malformed object or a string with a NUL character"));
            }
            // The child's totals reach the parent when the child is done: re-read it then.
            stack[stack.size() - 2].next -= 1;
            continue;
        }
        depth[parent] = std::max(depth[parent], depth[child] + 1);
        // A shared subtree is added each time it is referenced, so a small list that expands
        // hugely is still caught; clamping at maxValues + 1 prevents overflow, e.g. maxValues 10
        // with 8 + 5 gives 11 and fails below.
        values[parent] = std::min(values[parent] + values[child], maxValues + 1);
        if (depth[parent] > maxDepth) {
            return fail(why, QStringLiteral("nested too deeply"));
        }
        if (values[parent] > maxValues) {
            return fail(why, QStringLiteral("too many values"));
        }
    }
    return true;
}

bool PlistStructureCheck::checkXml(const QByteArray& data, int maxDepth, QString* why) {
    const char* p = data.constData();
    const char* end = p + data.size();
    // XML cannot hold the character 0; libplist would cut a key at it and then abort.
    if (std::memchr(p, 0, size_t(end - p))) {
        return fail(why, QStringLiteral("the XML holds a NUL byte"));
    }
    // Finds character references made only of zeros, decimal or hex, such as "&#0;" or "&#x000;";
    // "&#;" has no digits and is not matched.
    for (qsizetype at = data.indexOf("&#"); at >= 0; at = data.indexOf("&#", at + 2)) {
        qsizetype i = at + 2;
        if (i < data.size() && (data[i] == 'x' || data[i] == 'X')) {
            ++i;
        }
        const qsizetype digits = i;
        while (i < data.size() && data[i] == '0') {
            ++i;
        }
        if (i > digits && i < data.size() && data[i] == ';') {
            return fail(why, QStringLiteral("the XML holds a NUL character reference"));
        }
    }
    int depth = 0;
    auto startsWith = [&](const char* at, const char* text) {
        const size_t n = std::strlen(text);
        return size_t(end - at) >= n && std::memcmp(at, text, n) == 0;
    };
    // A missing closing text yields end, which ends the scan.
    auto skipPast = [&](const char* from, const char* closing) -> const char* {
        const size_t n = std::strlen(closing);
        const char* found = std::search(from, end, closing, closing + n);
        return found == end ? end : found + n;
    };
    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p)));
        if (!p) {
            break;
        }
        // Comments, CDATA sections and processing instructions are skipped whole so tags inside
        // them are not counted.
        if (startsWith(p, "<!--")) {
            p = skipPast(p + 4, "-->");
        } else if (startsWith(p, "<![CDATA[")) {
            p = skipPast(p + 9, "]]>");
        } else if (startsWith(p, "<?")) {
            p = skipPast(p + 2, "?>");
        } else if (startsWith(p, "<dict") || startsWith(p, "<array")) {
            const char* close = static_cast<const char*>(std::memchr(p, '>', size_t(end - p)));
            if (!close) {
                break;
            }
            // A self-closing "<dict/>" or "<array/>" adds no depth.
            if (close[-1] != '/' && ++depth > maxDepth) {
                return fail(why, QStringLiteral("nested too deeply"));
            }
            p = close + 1;
        } else if (startsWith(p, "</dict") || startsWith(p, "</array")) {
            // Depth never goes below zero, so stray closing tags cannot offset later nesting.
            depth = std::max(0, depth - 1);
            p += 2;
        } else {
            ++p;
        }
    }
    return true;
}

} // namespace platform
