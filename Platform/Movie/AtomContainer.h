#pragma once

#include "FourCC.h"

#include <QByteArray>

#include <optional>
#include <vector>

namespace moviekit {

// A tree of identified atoms in the toolbox's atom-container layout: a 12-byte header (ten
// reserved bytes and a lock count, all zero when stored), then the root atom ('sean', ID 1)
// holding the top-level atoms. Every atom has a 20-byte header — size, type, ID, two reserved
// bytes, the number of children, four reserved bytes — and holds either children or data.
// Tween samples and track input maps are stored this way.
class AtomContainer {
public:
    // An atom of the container; Root is the container itself.
    using AtomRef = int;
    static constexpr AtomRef Root = -1;

    // Adds an atom under `parent` (Root or an atom added before, which then holds children and
    // no data) and answers it.
    AtomRef insertChild(AtomRef parent, FourCC type, int32_t id, const QByteArray& data = {});

    // The first child of that type and ID under parent (any ID when id is 0); nothing when absent.
    std::optional<AtomRef> findChild(AtomRef parent, FourCC type, int32_t id = 0) const;
    std::vector<AtomRef> children(AtomRef parent) const;
    FourCC type(AtomRef atom) const { return m_atoms[size_t(atom)].type; }
    int32_t id(AtomRef atom) const { return m_atoms[size_t(atom)].id; }
    const QByteArray& data(AtomRef atom) const { return m_atoms[size_t(atom)].data; }

    // The stored bytes, header first.
    QByteArray bytes() const;
    // Reads stored bytes (with or without the 12-byte header); nothing when a size or count
    // does not fit the bytes.
    static std::optional<AtomContainer> fromBytes(const QByteArray& bytes);

private:
    struct Atom {
        FourCC type = 0;
        int32_t id = 0;
        AtomRef parent = Root;
        QByteArray data;
    };
    void write(AtomRef parent, QByteArray* out) const;
    bool read(const QByteArray& bytes, qsizetype from, qsizetype to, AtomRef parent, int depth);
    void copyChildren(AtomRef from, AtomRef to, AtomContainer* out) const;

    std::vector<Atom> m_atoms;
};

} // namespace moviekit
