/*
 * Keeps atoms in a flat vector where each entry records its parent's index, so an AtomRef is a
 * position in that vector and a parent's children are found by scanning it in insertion order.
 * bytes() writes the 12-byte container header and a root atom, then write() recurses through the
 * tree and patches each size once that atom's bytes are out. fromBytes() goes the other way:
 * read() rebuilds the tree with bounds and depth checks, and a lone top-level 'sean' atom is
 * unwrapped by copying its children under Root.
 */
#include "AtomContainer.h"

#include <QtEndian>

namespace moviekit {

namespace {

constexpr qsizetype kContainerHeader = 12;
constexpr qsizetype kAtomHeader = 20;
constexpr int kMaximumDepth = 32;
constexpr FourCC kRootType = fourCC("sean");

void put32(QByteArray* out, uint32_t v) {
    char b[4];
    qToBigEndian(v, b);
    out->append(b, 4);
}

} // namespace

// Appending keeps refs stable: earlier indices never move, and a new atom comes after its existing
// siblings in children().
AtomContainer::AtomRef AtomContainer::insertChild(AtomRef parent, FourCC type, int32_t id, const QByteArray& data) {
    m_atoms.push_back({type, id, parent, data});
    return AtomRef(m_atoms.size() - 1);
}

std::vector<AtomContainer::AtomRef> AtomContainer::children(AtomRef parent) const {
    std::vector<AtomRef> out;
    for (size_t i = 0; i < m_atoms.size(); ++i) {
        if (m_atoms[i].parent == parent) {
            out.push_back(AtomRef(i));
        }
    }
    return out;
}

std::optional<AtomContainer::AtomRef> AtomContainer::findChild(AtomRef parent, FourCC type, int32_t id) const {
    for (const AtomRef child : children(parent)) {
        // An id of 0 matches any ID, so the first child of that type in insertion order wins.
        if (m_atoms[size_t(child)].type == type && (id == 0 || m_atoms[size_t(child)].id == id)) {
            return child;
        }
    }
    return std::nullopt;
}

void AtomContainer::write(AtomRef parent, QByteArray* out) const {
    for (const AtomRef child : children(parent)) {
        const Atom& atom = m_atoms[size_t(child)];
        const qsizetype start = out->size();
        const std::vector<AtomRef> grandChildren = children(child);
        put32(out, 0); // size, patched below
        put32(out, atom.type);
        put32(out, uint32_t(atom.id));
        // Two reserved bytes, the child count and four more reserved bytes complete the 20-byte
        // header.
        out->append(2, '\0');
        char count[2];
        qToBigEndian(uint16_t(grandChildren.size()), count);
        out->append(count, 2);
        out->append(4, '\0');
        // An atom with children writes only them, so its own data is not stored.
        if (grandChildren.empty()) {
            out->append(atom.data);
        } else {
            write(child, out);
        }
        // The size covers the header and everything nested: a childless atom with 6 data bytes
        // gets 26.
        qToBigEndian(uint32_t(out->size() - start), out->data() + start);
    }
}

QByteArray AtomContainer::bytes() const {
    QByteArray out(kContainerHeader, '\0');
    // The root atom, 'sean' with ID 1, holds the top-level atoms.
    put32(&out, 0);
    put32(&out, kRootType);
    put32(&out, 1);
    out.append(2, '\0');
    char count[2];
    qToBigEndian(uint16_t(children(Root).size()), count);
    out.append(count, 2);
    out.append(4, '\0');
    write(Root, &out);
    // The root's size field sits right after the container header and counts everything after it,
    // so an empty container is 32 bytes with a root size of 20.
    qToBigEndian(uint32_t(out.size() - kContainerHeader), out.data() + kContainerHeader);
    return out;
}

bool AtomContainer::read(const QByteArray& bytes, qsizetype from, qsizetype to, AtomRef parent, int depth) {
    // The depth limit keeps deeply nested input from recursing without bound.
    if (depth > kMaximumDepth) {
        return false;
    }
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    qsizetype pos = from;
    while (pos < to) {
        if (to - pos < kAtomHeader) {
            return false;
        }
        const qsizetype size = qFromBigEndian<uint32_t>(p + pos);
        // A size must cover at least its own header and stay inside the parent's range, so pos
        // always advances and never passes to.
        if (size < kAtomHeader || size > to - pos) {
            return false;
        }
        const FourCC type = qFromBigEndian<uint32_t>(p + pos + 4);
        const auto id = qFromBigEndian<int32_t>(p + pos + 8);
        const uint16_t childCount = qFromBigEndian<uint16_t>(p + pos + 14);
        // The atom is added before its children are read so that they can name it as their parent.
        const AtomRef atom = insertChild(parent, type, id);
        if (childCount > 0) {
            // The children must fill the payload exactly as whole atoms, and their number must
            // match the header; an atom that claims children but has a size of only 20 reads none
            // and fails.
            if (!read(bytes, pos + kAtomHeader, pos + size, atom, depth + 1) || children(atom).size() != childCount) {
                return false;
            }
        } else {
            // A count of zero means the rest of the atom is data, possibly empty.
            m_atoms[size_t(atom)].data = bytes.mid(pos + kAtomHeader, size - kAtomHeader);
        }
        pos += size;
    }
    return true;
}

void AtomContainer::copyChildren(AtomRef from, AtomRef to, AtomContainer* out) const {
    for (const AtomRef child : children(from)) {
        const Atom& atom = m_atoms[size_t(child)];
        // children() and insertChild() both keep insertion order, so the copy lists children in
        // the same order.
        copyChildren(child, out->insertChild(to, atom.type, atom.id, atom.data), out);
    }
}

std::optional<AtomContainer> AtomContainer::fromBytes(const QByteArray& bytes) {
    AtomContainer container;
    // Stored containers start with the 12-byte header of zeros; bare atoms are read as well.
    const bool header =
        bytes.size() >= kContainerHeader && bytes.left(kContainerHeader) == QByteArray(kContainerHeader, '\0');
    // A bare atom starts with its size, which read() requires to be at least 20, so twelve leading
    // zeros mark the header.
    if (!container.read(bytes, header ? kContainerHeader : 0, bytes.size(), Root, 0)) {
        return std::nullopt;
    }
    // Unwrap the root atom: its children are the container's top level.
    const std::vector<AtomRef> top = container.children(Root);
    // Anything other than a single 'sean' atom at the top is kept as read, with those atoms as the
    // top level.
    if (top.size() == 1 && container.type(top[0]) == kRootType) {
        AtomContainer unwrapped;
        container.copyChildren(top[0], Root, &unwrapped);
        return unwrapped;
    }
    return container;
}

} // namespace moviekit
