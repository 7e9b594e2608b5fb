/*
 * Keeps user data as an ordered list of typed items, each addressed by its type plus a 1-based
 * index counted only among items of that type. find() is the one lookup that item(), setItem() and
 * removeItem() share, and every change sets the modified flag. parse() appends each atom of a
 * 'udta' payload as one item, and write() emits the items back as atoms in the same order.
 */
#include "UserData.h"

#include "AtomReader.h"
#include "AtomWriter.h"

namespace moviekit {

int UserData::count(FourCC type) const {
    int n = 0;
    for (const Item& i : m_items) {
        n += i.type == type;
    }
    return n;
}

// Answers end() for an index below 1 or past the last item of that type; with items A, B, A, type
// A and index 2 finds the third element.
std::vector<UserData::Item>::iterator UserData::find(FourCC type, int index) {
    if (index < 1) {
        return m_items.end();
    }
    int seen = 0;
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if (it->type == type && ++seen == index) {
            return it;
        }
    }
    return m_items.end();
}

ResultCode UserData::item(FourCC type, int index, QByteArray* data) const {
    // The const_cast only reuses find(); nothing is written through the iterator.
    auto it = const_cast<UserData*>(this)->find(type, index);
    if (it == m_items.end()) {
        return Result::UserDataItemNotFound;
    }
    if (data) {
        *data = it->data;
    }
    return Result::NoError;
}

ResultCode UserData::setItem(FourCC type, int index, const QByteArray& data) {
    auto it = find(type, index);
    if (it != m_items.end()) {
        it->data = data;
        m_modified = true;
        return Result::NoError;
    }
    // An index one past the current count appends: with two items of a type, index 3 adds a third,
    // while index 4 fails.
    if (index == count(type) + 1) {
        addItem(type, data);
        return Result::NoError;
    }
    return Result::UserDataItemNotFound;
}

void UserData::addItem(FourCC type, const QByteArray& data) {
    m_items.push_back({type, data});
    m_modified = true;
}

ResultCode UserData::removeItem(FourCC type, int index) {
    auto it = find(type, index);
    if (it == m_items.end()) {
        return Result::UserDataItemNotFound;
    }
    m_items.erase(it);
    m_modified = true;
    return Result::NoError;
}

void UserData::clear() {
    // Clearing an already empty list leaves the modified flag as it was.
    if (!m_items.empty()) {
        m_items.clear();
        m_modified = true;
    }
}

QByteArray UserData::textItem(const QByteArray& text, uint16_t region) {
    AtomWriter w;
    w.u16(uint16_t(text.size()));
    w.u16(region);
    w.bytes(text);
    return w.take();
}

bool UserData::readTextItem(const QByteArray& item, QByteArray* text, uint16_t* region) {
    AtomReader r(item);
    const uint16_t length = r.u16();
    const uint16_t code = r.u16();
    const QByteArray bytes = r.bytes(length);
    // A failure in any of the three reads is caught here, so the outputs are never set from a
    // partial item.
    if (!r.ok()) {
        return false;
    }
    if (text) {
        *text = bytes;
    }
    if (region) {
        *region = code;
    }
    return true;
}

void UserData::write(AtomWriter& writer) const {
    for (const Item& i : m_items) {
        writer.atom(i.type, i.data);
    }
}

bool UserData::parse(AtomReader& reader, UserData* out) {
    FourCC type = 0;
    AtomReader payload;
    while (reader.nextAtom(&type, &payload)) {
        // Parsed items are appended after any already in `out`, and parsing does not set the
        // modified flag.
        out->m_items.push_back({type, QByteArray(payload.data(), qsizetype(payload.size()))});
    }
    return reader.ok();
}

} // namespace moviekit
