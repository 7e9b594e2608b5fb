/*
 * Checks the TXT record codec in both directions: a dictionary survives encoding and decoding with
 * its keys and raw byte values, hand-built wire bytes decode by the DNS-SD rules, and entries too
 * long for one length byte are left out.
 */
#include "TxtRecord.h"

#include <gtest/gtest.h>

using platform::TxtDictionary;
using platform::TxtRecord;

TEST(TxtRecord, RoundTripKeepsKeysAndRawValues) {
    // Values hold non-ASCII bytes and one value is empty, so the round trip must keep bytes
    // exactly as given rather than treat them as text.
    const TxtDictionary in{{"DeviceName", "Kamera \xc3\xa4"},
                           {"Date", "2024-03-66 14:03:45 \xc2\xb1"
                                    "1403"},
                           {"Empty", ""}};
    const QByteArray data = TxtRecord::dataFromDictionary(in);
    EXPECT_EQ(TxtRecord::dictionaryFromData(data), in);
}

TEST(TxtRecord, DecodesTheWireForm) {
    struct Case {
        const char* what;
        QByteArray wire;
        TxtDictionary expected;
    };
    // Each wire form is a run of strings, each led by one length byte, and the explicit sizes keep
    // embedded zero bytes: 1+5 bytes for a=xyz and 1+3 for b=1 make 10. In the truncated case the
    // length byte claims 9 bytes but only 2 follow, so that entry is dropped.
    const QList<Case> cases{
        {"plain",
         QByteArray("\x05"
                    "a=xyz"
                    "\x03"
                    "b=1",
                    10),
         {{"a", "xyz"}, {"b", "1"}}},
        {"key without value",
         QByteArray("\x04"
                    "flag",
                    5),
         {{"flag", ""}}},
        {"first of a repeated key wins",
         QByteArray("\x03"
                    "k=1"
                    "\x03"
                    "k=2",
                    8),
         {{"k", "1"}}},
        {"value containing '='",
         QByteArray("\x05"
                    "k=a=b",
                    6),
         {{"k", "a=b"}}},
        {"empty string and empty key skipped",
         QByteArray("\x00"
                    "\x02"
                    "=x"
                    "\x03"
                    "k=v",
                    8),
         {{"k", "v"}}},
        {"truncated entry dropped",
         QByteArray("\x03"
                    "k=v"
                    "\x09"
                    "x=",
                    7),
         {{"k", "v"}}},
        {"empty record", QByteArray(), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TxtRecord::dictionaryFromData(c.wire), c.expected) << c.what;
    }
}

TEST(TxtRecord, LeavesOutEntriesLongerThan255Bytes) {
    // A 300-byte value cannot sit behind a single length byte, which holds at most 255, so only
    // the short entry comes back.
    const TxtDictionary in{{"long", QByteArray(300, 'x')}, {"short", "y"}};
    const TxtDictionary out = TxtRecord::dictionaryFromData(TxtRecord::dataFromDictionary(in));
    EXPECT_EQ(out, (TxtDictionary{{"short", "y"}}));
    // An empty dictionary still encodes as one zero-length string, which is a single zero byte,
    // not as no bytes at all.
    EXPECT_EQ(TxtRecord::dataFromDictionary({}), QByteArray(1, '\0'));
}
