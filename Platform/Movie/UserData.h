#pragma once

#include "FourCC.h"
#include "ResultCode.h"

#include <QByteArray>

#include <vector>

namespace moviekit {

class AtomReader;
class AtomWriter;

// User data of a movie or track: items by four-character type, several items of one type
// told apart by their index (from 1), each item's bytes exactly as stored. Order is kept, so
// a file read and written again keeps its items where they were.
class UserData {
public:
    struct Item {
        FourCC type = 0;
        QByteArray data;
        bool operator==(const Item&) const = default;
    };

    int count(FourCC type) const;
    int totalCount() const { return int(m_items.size()); }
    bool contains(FourCC type) const { return count(type) > 0; }
    const std::vector<Item>& items() const { return m_items; }

    // Item `index` of that type; UserDataItemNotFound when there is none.
    ResultCode item(FourCC type, int index, QByteArray* data) const;
    // Replaces item `index` of that type, or adds one when index is count + 1.
    ResultCode setItem(FourCC type, int index, const QByteArray& data);
    void addItem(FourCC type, const QByteArray& data);
    ResultCode removeItem(FourCC type, int index);
    void clear();

    // A text item: 16-bit length, 16-bit region code, then the text.
    static QByteArray textItem(const QByteArray& text, uint16_t region);
    // The text of such an item; false when the bytes are not one.
    static bool readTextItem(const QByteArray& item, QByteArray* text, uint16_t* region);

    // Whether anything changed since the last clearModified(); the movie's changed flag
    // includes it.
    bool isModified() const { return m_modified; }
    void clearModified() { m_modified = false; }

    // The items as a list of atoms (the payload of a 'udta' atom).
    void write(AtomWriter& writer) const;
    static bool parse(AtomReader& reader, UserData* out);

    bool operator==(const UserData& other) const { return m_items == other.m_items; }

private:
    std::vector<Item>::iterator find(FourCC type, int index);

    std::vector<Item> m_items;
    bool m_modified = false;
};

} // namespace moviekit
