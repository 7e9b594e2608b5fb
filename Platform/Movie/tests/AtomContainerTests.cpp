// Atom containers: the stored layout byte for byte, reading it back, and damaged bytes.
#include "AtomContainer.h"

#include <gtest/gtest.h>

using namespace moviekit;

// Builds root → 'twen' (ID 1) → two leaf atoms, checks the stored bytes exactly, then reads them
// back.
TEST(AtomContainer, StoredLayoutAndRoundTrip) {
    AtomContainer c;
    const auto tween = c.insertChild(AtomContainer::Root, fourCC("twen"), 1);
    c.insertChild(tween, fourCC("twnt"), 1, QByteArray::fromHex("00000001"));
    c.insertChild(tween, fourCC("data"), 2, QByteArray::fromHex("00ff0000"));
    // Each atom header is 20 bytes, so a leaf is 20 + 4 = 24, 'twen' is 20 + 2 × 24 = 68, and the
    // root is 20 + 68 = 88, after the 12-byte container header.
    const QByteArray bytes = c.bytes();
    // Header, root 'sean' (ID 1, one child, 88 bytes), 'twen' (two children, 68 bytes), two
    // data atoms of 24 bytes.
    EXPECT_EQ(bytes.toHex().toStdString(), "000000000000000000000000"
                                           "000000587365616e000000010000000100000000"
                                           "000000447477656e000000010000000200000000"
                                           "0000001874776e74000000010000000000000000"
                                           "00000001"
                                           "000000186461746100000002000000000000000000ff0000");
    const auto back = AtomContainer::fromBytes(bytes);
    ASSERT_TRUE(back);
    const auto t = back->findChild(AtomContainer::Root, fourCC("twen"), 1);
    ASSERT_TRUE(t);
    EXPECT_EQ(back->children(*t).size(), 2u);
    EXPECT_EQ(back->data(*back->findChild(*t, fourCC("data"), 2)), QByteArray::fromHex("00ff0000"));
    // A matching type with a different ID is not found.
    EXPECT_FALSE(back->findChild(*t, fourCC("data"), 3));
    // Writing the parsed container again gives the same bytes.
    EXPECT_EQ(back->bytes(), bytes);
}

TEST(AtomContainer, DamagedBytesAreRefused) {
    AtomContainer c;
    const auto a = c.insertChild(AtomContainer::Root, fourCC("  in"), 1);
    c.insertChild(a, fourCC("  ty"), 1, QByteArray::fromHex("00000003"));
    const QByteArray bytes = c.bytes();
    // Cuts start at 13 because 12 bytes, the container header alone, are a valid empty container.
    for (qsizetype cut = 13; cut < bytes.size(); ++cut) {
        EXPECT_FALSE(AtomContainer::fromBytes(bytes.left(cut))) << "cut at " << cut;
    }
    QByteArray wrongCount = bytes;
    // Offset 15 within the input atom is the last byte of the field after its ID, which holds the
    // child count.
    wrongCount[12 + 20 + 15] = 2; // the input atom claims two children
    EXPECT_FALSE(AtomContainer::fromBytes(wrongCount));
    QByteArray hugeSize = bytes;
    // Setting the top byte of the input atom's size makes it claim far more bytes than exist.
    hugeSize[12 + 20] = char(0x7f);
    EXPECT_FALSE(AtomContainer::fromBytes(hugeSize));
    EXPECT_TRUE(AtomContainer::fromBytes(QByteArray(12, '\0'))); // an empty container
}
