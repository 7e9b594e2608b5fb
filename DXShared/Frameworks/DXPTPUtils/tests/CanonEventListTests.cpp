/*
 * Tests the Canon event-list parser, DXPTPCanonProperty and DXPTPCanonEventHandler against
 * hand-built lists. Lists are put together from 32-bit words and from records made by
 * SimulatedPtpCamera, and each list is closed by kTerminator. parseOne sends a single record
 * through the parser. Recorder turns every delegate call into a line of text, so whole call
 * sequences can be compared in order.
 */
#include "ConsoleCapture.h"
#include "DXPTPCanonEventData.h"
#include "DXPTPCanonEventHandler.h"
#include "PtpDataWriter.h"
#include "SequenceTestSupport.h"

#include <gtest/gtest.h>

using platform::PtpDataWriter;
using platform::SimulatedPtpCamera;

namespace {

// Writes each value as one 32-bit word through PtpDataWriter, so words({8, 0}) is 8 bytes.
QByteArray words(std::initializer_list<uint32_t> values) {
    PtpDataWriter w;
    for (uint32_t v : values) {
        w.u32(v);
    }
    return w.data();
}

QByteArray record(uint32_t type, uint32_t argument, const QByteArray& payload) {
    return SimulatedPtpCamera::canonEventRecord(type, argument, payload);
}

// A size-8 record of type 0, which ends a list; records after it are ignored.
const QByteArray kTerminator = words({8, 0});

QVariant number(uint32_t v) { return QVariant::fromValue(uint(v)); }

// Returns the value stored for the record's type and argument, or an invalid QVariant when the
// list is refused or holds nothing under that type.
QVariant parseOne(uint32_t type, uint32_t argument, const QByteArray& payload) {
    auto list = DXPTPCanonEventData::eventListWithData(record(type, argument, payload) + kTerminator);
    if (!list || !list->eventDict().contains(type)) {
        return QVariant();
    }
    return list->eventDict()[type].value(argument);
}

// Records what the handler reports, in order.
struct Recorder : DXPTPCanonEventHandlerDelegate {
    void eventHandlerPropertyDidUpdate(DXPTPCanonEventHandler*,
                                       const std::shared_ptr<DXPTPCanonProperty>& property) override {
        // Logged as "property" with the code in lower-case hex, e.g. "property d103".
        calls.append(QStringLiteral("property %1").arg(property->propertyCode(), 0, 16));
    }
    void eventHandlerDidOutputEventWithCode(DXPTPCanonEventHandler*, uint16_t code,
                                            const DXPTPCanonEventObjectDict& dict) override {
        // The dictionary size shows how many records of that type the event merged; the dictionary
        // itself is kept in last.
        calls.append(QStringLiteral("event %1 (%2)").arg(code, 0, 16).arg(dict.size()));
        last = dict;
    }
    void eventHandlerDidNotProcessEventWithData(DXPTPCanonEventHandler*, const QByteArray& data) override {
        // Only the byte count is logged, e.g. 24 for one 16-byte record plus the terminator.
        calls.append(QStringLiteral("unprocessed %1").arg(data.size()));
    }
    QStringList calls;
    DXPTPCanonEventObjectDict last;
};

} // namespace

TEST(DXPTPCanonEventData, PropertyValueForms) {
    struct Case {
        const char* what;
        QByteArray payload;
        QVariant expected;
    };
    // Count 2, then entries whose size word counts itself: size 12 holds 1 and 2, and size 8 holds
    // 3, giving [[1, 2], [3]].
    const QByteArray listPayload = words({2, 12, 1, 2, 8, 3});
    const Case cases[] = {
        {"four bytes are a number", words({0x48}), number(0x48)},
        {"up to three bytes are text to the first zero", QByteArray("ab\0", 3), QVariant(QStringLiteral("ab"))},
        {"three bytes without a zero stay inside the payload", QByteArray("xyz"), QVariant(QStringLiteral("xyz"))},
        {"short bytes that are not UTF-8 stay data", QByteArray("\xff\xfe", 2), QVariant(QByteArray("\xff\xfe", 2))},
        {"a first word equal to the length is data", words({8, 0xDEAD}), QVariant(words({8, 0xDEAD}))},
        {"the list form gives a list per entry", listPayload,
         QVariant(QVariantList{QVariant(QVariantList{number(1), number(2)}), QVariant(QVariantList{number(3)})})},
        {"five bytes are text", QByteArray("hello"), QVariant(QStringLiteral("hello"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case goes through type 0xC189, the record whose log messages say PropValueChanged,
        // for property 0xD103.
        EXPECT_EQ(parseOne(0xC189, 0xD103, c.payload), c.expected);
    }
}

TEST(DXPTPCanonEventData, MalformedListFormsFallBackWithinTheirBytes) {
    // A count of 2^32 - 1 entries of size 0 would loop for ever if the count were believed:
    // bounded by the payload's bytes, the list does not fit and the payload stays data.
    ConsoleCapture console;
    const QByteArray huge = words({0xFFFFFFFF, 0, 0, 0}) + QByteArray("\xff", 1);
    EXPECT_EQ(parseOne(0xC189, 0xD103, huge), QVariant(huge));
    // The refusal is logged once, naming the count word in hex.
    EXPECT_EQ(console.count("Unknown PropValueChanged data format: ffffffff"), 1);

    // Lists that do not fit fall back to text (the bytes up to the first zero).
    const QVariant text(QStringLiteral("\x01"));
    struct Case {
        const char* what;
        QByteArray payload;
    };
    // Each payload starts with the count word 1, whose bytes are 0x01 and then a zero, which is
    // why every fallback reads as "\x01". Traces: size 2 is under the 4-byte entry header; size 64
    // runs past a 13-byte payload; words({1, 8, 1, 7}) plus 0xff leaves 5 bytes after its one
    // entry; size 0 would never advance.
    const Case cases[] = {
        {"entry size below its own header", words({1, 2}) + QByteArray("\xff", 1)},
        {"entry size not a multiple of four", words({1, 6, 0}) + QByteArray("\xff", 1)},
        {"entry past the payload", words({1, 64, 1}) + QByteArray("\xff", 1)},
        {"entries that leave bytes over", words({1, 8, 1, 7}) + QByteArray("\xff", 1)},
        {"an empty entry never moves on", words({1, 0, 8, 5})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parseOne(0xC189, 0xD103, c.payload), text);
    }
}

TEST(DXPTPCanonEventData, AvailableListForms) {
    ConsoleCapture console;
    // Type 0xC18A with kind 3: a count of 2, then the values, giving [0x48, 0x50].
    EXPECT_EQ(parseOne(0xC18A, 0xD103, words({3, 2, 0x48, 0x50})), QVariant(QVariantList{number(0x48), number(0x50)}));
    // Kinds 7 and 1 stay raw bytes without any log line, while the unknown kind 9 stays raw and is
    // logged.
    EXPECT_EQ(parseOne(0xC18A, 0xD103, words({7, 1, 2})), QVariant(words({7, 1, 2})));
    EXPECT_EQ(parseOne(0xC18A, 0xD103, words({1, 0})), QVariant(words({1, 0})));
    EXPECT_EQ(console.lines().size(), 0);
    EXPECT_EQ(parseOne(0xC18A, 0xD103, words({9, 0})), QVariant(words({9, 0})));
    EXPECT_EQ(console.count("Unknown AvailListChanged data type: 00000009"), 1);
    // A count larger than the values sent stays raw bytes instead of reading past them.
    EXPECT_EQ(parseOne(0xC18A, 0xD103, words({3, 1000, 0x48})), QVariant(words({3, 1000, 0x48})));
}

TEST(DXPTPCanonEventData, RecordsMergeByTypeAndEndAtTheTerminator) {
    const QByteArray payload(36, '\x01');
    // Trace: the two 0xC186 records merge under one type as arguments 7 and 8, and the size-8
    // words({8, 0xC1A0}) adds type 0xC1A0 between the records.
    const QByteArray data = record(0xC186, 7, payload) + record(0xC186, 8, payload) + words({8, 0xC1A0})
                            + record(0xC189, 0xD103, words({1})) + record(0xC189, 0xD103, words({2}))
                            + record(0xC189, 0xD104, QByteArray()) + kTerminator + record(0xC189, 0xD105, words({9}));
    auto list = DXPTPCanonEventData::eventListWithData(data);
    ASSERT_TRUE(list);
    const auto& dict = list->eventDict();
    // Types come back in ascending order, not in the order the records arrived.
    EXPECT_EQ(dict.keys(), (QList<uint32_t>{0xC186, 0xC189, 0xC1A0}));
    EXPECT_EQ(dict[0xC186].keys(), (QList<uint32_t>{7, 8}));
    EXPECT_EQ(dict[0xC186][7], QVariant(payload));
    EXPECT_EQ(dict[0xC189].keys(), (QList<uint32_t>{0xD103})) << "no payload is skipped, after the end nothing counts";
    EXPECT_EQ(dict[0xC189][0xD103], number(2)) << "a later record replaces the earlier value";
    EXPECT_TRUE(DXPTPCanonEventData::isNullValue(dict[0xC1A0][0])) << "a size-8 record has argument 0 and no payload";

    ASSERT_TRUE(DXPTPCanonEventData::eventListWithData(kTerminator));
    EXPECT_TRUE(DXPTPCanonEventData::eventListWithData(kTerminator)->eventDict().isEmpty());
    // Five zero bytes also give an empty but non-null list; the test dereferences the result
    // directly.
    EXPECT_TRUE(DXPTPCanonEventData::eventListWithData(QByteArray(5, '\0'))->eventDict().isEmpty());
}

TEST(DXPTPCanonEventData, ImpossibleRecordsRefuseTheList) {
    ConsoleCapture console;
    // Refused: a size of 10, a size of 0, a size of 64 with only 16 bytes present, and no data at
    // all.
    EXPECT_FALSE(DXPTPCanonEventData::eventListWithData(words({10, 0xC189, 0})));
    EXPECT_FALSE(DXPTPCanonEventData::eventListWithData(words({0, 0xC189, 0})));
    EXPECT_FALSE(DXPTPCanonEventData::eventListWithData(words({64, 0xC189, 0xD103, 1})));
    EXPECT_FALSE(DXPTPCanonEventData::eventListWithData(QByteArray()));
}

TEST(DXPTPCanonEventData, SummaryNamesEveryValueKind) {
    const QByteArray data = record(0xC189, 0xD103, words({0x48})) + record(0xC18A, 0xD103, words({3, 2, 0x50, 0x48}))
                            + record(0xC189, 0xD104, QByteArray("ab")) + words({8, 0xC1A0}) + kTerminator;
    auto list = DXPTPCanonEventData::eventListWithData(data);
    ASSERT_TRUE(list);
    const QString text = list->summaryString();
    EXPECT_TRUE(text.contains("\tProperty Code:\t0x0000D103\tProperty:\t")) << text.toStdString();
    // 0x48 prints as 72, right-aligned in eight characters.
    EXPECT_TRUE(text.contains("\tNumber value:\t      72\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\tProperty Code:\t0x0000d104\tProperty:\t")) << text.toStdString();
    EXPECT_TRUE(text.contains("\tString Value:\tab\n")) << text.toStdString();
    // Numbers of a plain list in ascending order.
    EXPECT_TRUE(text.contains("\tArray Values:\n\t\t          72\n\t\t          80\n")) << text.toStdString();
    // The size-8 0xC1A0 record shows its argument 0 as the event value.
    EXPECT_TRUE(text.contains("\tEvent Value:\t0x00000000\n")) << text.toStdString();
}

TEST(DXPTPCanonProperty, PermissionFollowsTheValues) {
    const QVariant arrayOfArrays = QVariantList{QVariant(QVariantList{number(1), number(0x48)})};
    struct Case {
        const char* what;
        QVariant current;
        QVariant available;
        uint16_t permission;
    };
    const Case cases[] = {
        {"nothing reported", number(1), QVariant(), 0},
        {"data of kind 7", number(1), QVariant(words({7, 0})), 3},
        {"data of another kind", number(1), QVariant(words({1, 0})), 1},
        {"empty list", number(1), QVariant(QVariantList{}), 1},
        {"list with a number value", number(1), QVariant(QVariantList{number(0x48)}), 2},
        {"list meeting a number inside the value's lists", arrayOfArrays, QVariant(QVariantList{number(0x48)}), 2},
        {"list meeting none of the value's numbers", arrayOfArrays, QVariant(QVariantList{number(0x50)}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases expect 0 when no available values came, 3 for raw bytes of kind 7, 1 for other
        // raw bytes and for empty lists, and 2 for a number list. A list-of-lists current value
        // needs one of its inner numbers among the available ones to get 2.
        EXPECT_EQ(DXPTPCanonProperty::permissionForCurrentValue(c.current, c.available), c.permission);
    }
}

TEST(DXPTPCanonProperty, UpdatesCountNewValuesOnly) {
    DXPTPCanonProperty property(0xD103, nullptr);
    // An invalid QVariant is not an update; afterwards only a value that differs from the stored
    // one returns true.
    EXPECT_FALSE(property.updateCurrentValueWithObject(QVariant()));
    EXPECT_TRUE(property.updateCurrentValueWithObject(number(0x48)));
    EXPECT_FALSE(property.updateCurrentValueWithObject(number(0x48))) << "an equal number is no change";
    // Available 0x48 and 0x50 with current 0x48 gives permission 2, which the summary prints as
    // read write.
    EXPECT_TRUE(property.updateAvailableValuesWithObject(QVariantList{number(0x48), number(0x50)}));
    EXPECT_EQ(property.permission(), 2);
    const QVariant data(QByteArray("abcd"));
    EXPECT_TRUE(property.updateCurrentValueWithObject(data));
    EXPECT_FALSE(property.updateCurrentValueWithObject(data)) << "the very value already stored";
    EXPECT_TRUE(property.updateCurrentValueWithObject(QVariant(QByteArray("abcd")))) << "bytes parsed anew";
    EXPECT_TRUE(property.summaryString().contains("permission: read write\n"));
}

TEST(DXPTPCanonEventHandler, ReportsChangedPropertiesThenEachEventType) {
    // Vendor id 1193 is the one the handler processes; the other-maker test uses 1200 and gets the
    // list back.
    SimulatedPtpCamera canon(1193);
    DXPTPCanonEventHandler handler(&canon, nullptr);
    Recorder recorder;
    handler.setDelegate(&recorder);

    handler.processEventWithData(kTerminator);
    EXPECT_TRUE(recorder.calls.isEmpty());

    // The bytes 48 00 00 00 read as the number 72, and the property call comes before the event
    // call.
    handler.processEventWithData(record(0xC189, 0xD103, QByteArray("\x48\0\0\0", 4)) + kTerminator);
    EXPECT_EQ(recorder.calls, (QStringList{"property d103", "event c189 (1)"}));
    EXPECT_EQ(recorder.last.value(0xD103), number(72));
    ASSERT_TRUE(handler.propertyForCode(0xD103));
    EXPECT_EQ(handler.propertyForCode(0xD103)->currentValue(), number(72));
    EXPECT_FALSE(handler.propertyForCode(0xD104));

    // The same number again changes nothing but is still reported as an event.
    recorder.calls.clear();
    handler.processEventWithData(record(0xC189, 0xD103, words({72})) + record(0xC18A, 0xD103, words({3, 2, 0x48, 0x50}))
                                 + kTerminator);
    // Property calls come first, then one event call per record type.
    EXPECT_EQ(recorder.calls, (QStringList{"property d103", "event c189 (1)", "event c18a (1)"}));
    EXPECT_EQ(handler.propertyForCode(0xD103)->permission(), 2);

    // Two announcements in one list: one call with both handles.
    recorder.calls.clear();
    handler.processEventWithData(record(0xC186, 1, QByteArray(36, 'a')) + record(0xC186, 2, QByteArray(36, 'b'))
                                 + kTerminator);
    // Records of one type make a single event whose dictionary holds both arguments, 1 and 2.
    EXPECT_EQ(recorder.calls, (QStringList{"event c186 (2)"}));

    // An unreadable list produces no call at all.
    recorder.calls.clear();
    // A size-10 record refuses the list, as in the parser tests, so the delegate hears nothing,
    // not even an unprocessed call.
    handler.processEventWithData(words({10, 0xC189, 0}));
    EXPECT_TRUE(recorder.calls.isEmpty());
}

TEST(DXPTPCanonEventHandler, ListsOfOtherMakersGoBackUnprocessed) {
    SimulatedPtpCamera nikon(1200);
    DXPTPCanonEventHandler handler(&nikon, nullptr);
    Recorder recorder;
    handler.setDelegate(&recorder);
    handler.processEventWithData(record(0xC189, 0xD103, words({1})) + kTerminator);
    // 24 bytes: a 16-byte record carrying its 4-byte payload, and the 8-byte terminator; no
    // property is stored.
    EXPECT_EQ(recorder.calls, (QStringList{"unprocessed 24"}));
    EXPECT_TRUE(handler.propertiesDictionary().isEmpty());
}

TEST(DXPTPCanonEventHandler, CacheCanBeReadWhileListsAreProcessed) {
    SimulatedPtpCamera canon(1193);
    DXPTPCanonEventHandler handler(&canon, nullptr);
    std::atomic<bool> done{false};
    // Another thread polls propertyForCode for all 64 codes until done is set, while this thread
    // feeds 200 lists of 64 records.
    auto reader = std::async(std::launch::async, [&] {
        int seen = 0;
        while (!done) {
            for (uint16_t code = 0xD100; code < 0xD140; ++code) {
                if (auto property = handler.propertyForCode(code)) {
                    seen += property->currentValue().isValid() ? 1 : 0;
                }
            }
        }
        return seen;
    });
    for (uint32_t round = 0; round < 200; ++round) {
        QByteArray list;
        for (uint32_t code = 0xD100; code < 0xD140; ++code) {
            list += record(0xC189, code, words({round}));
        }
        handler.processEventWithData(list + kTerminator);
    }
    done = true;
    // get waits for the reader to finish before the handler goes out of scope.
    reader.get();
    EXPECT_EQ(handler.propertiesDictionary().size(), 0x40);
    // The last round's 199 is the value left, checked on the last code, 0xD13F.
    EXPECT_EQ(handler.propertyForCode(0xD13F)->currentValue(), number(199));
}
