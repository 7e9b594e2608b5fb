/*
 * Tests PropertyList reading and writing in XML and binary form: round trips of every value type,
 * files exchanged with Python's plistlib (and plistutil when installed), rejection of corrupt or
 * hostile input, refusal of values a property list cannot hold, and file errors. sampleValues
 * supplies the shared data, and expectSameTypesAndValues compares results by type as well as
 * value, walking maps and lists. Several binary inputs are built byte by byte, since the writer
 * will not produce them.
 */
#include "PropertyList.h"

#include "CoreTestData.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QPoint>
#include <QTimeZone>

#include <limits>

using platform::Error;
using platform::PlistUID;
using platform::PropertyList;
using namespace platform::testing;

namespace {

// Builds a UTC date, so expected values do not depend on the machine's time zone.
QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

// Every kind of value, including the edges of the integer and date ranges.
QVariantMap sampleValues() {
    // Integers are qint64, or quint64 for the unsigned maximum, because the comparison checks the
    // type name and not just the value.
    return {
        {"string", QStringLiteral("Gr\u00fc\u00dfe \u2713 ") + QString::fromUcs4(U"\U0001D11E")},
        {"empty", QString("")},
        {"integer", qint64(42)},
        {"negative", qint64(-7)},
        {"int64max", std::numeric_limits<qint64>::max()},
        {"int64min", std::numeric_limits<qint64>::min()},
        {"uint64max", QVariant::fromValue(std::numeric_limits<quint64>::max())},
        {"real", 0.1},
        {"yes", true},
        {"no", false},
        {"date", utc(2013, 5, 17, 9, 30, 15)},
        {"old date", utc(1900, 1, 1, 0, 0, 0)},
        {"data", QByteArray("\x00\x01\xff", 3)},
        {"uid", QVariant::fromValue(PlistUID{7})},
        {"array", QVariantList{qint64(1), "two", QVariantList{3.5, QVariantMap{{"four", qint64(4)}}}, QVariantList{}}},
        {"dict", QVariantMap{{"nested", QVariantMap{{"deeper", QVariantList{"x"}}}}, {"emptyDict", QVariantMap{}}}},
    };
}

// Compares type names first, so qint64(1) against an int 1 fails although the values are equal;
// maps and lists are walked recursively, extending path to something like
// "root.dict.nested.deeper[0]" for the trace. An ASSERT failure returns only from the current
// call, so sibling entries are still checked.
void expectSameTypesAndValues(const QVariant& actual, const QVariant& expected, const QString& path = "root") {
    SCOPED_TRACE(path.toStdString());
    ASSERT_EQ(std::string(actual.metaType().name()), std::string(expected.metaType().name()));
    if (expected.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap a = actual.toMap();
        const QVariantMap e = expected.toMap();
        // keys() of a QVariantMap is sorted, so insertion order does not matter, but any extra or
        // missing key fails here.
        ASSERT_EQ(a.keys(), e.keys());
        for (auto it = e.constBegin(); it != e.constEnd(); ++it) {
            expectSameTypesAndValues(a.value(it.key()), it.value(), path + "." + it.key());
        }
    } else if (expected.metaType().id() == QMetaType::QVariantList) {
        const QVariantList a = actual.toList();
        const QVariantList e = expected.toList();
        ASSERT_EQ(a.size(), e.size());
        for (qsizetype i = 0; i < e.size(); ++i) {
            expectSameTypesAndValues(a.at(i), e.at(i), path + "[" + QString::number(i) + "]");
        }
    } else {
        // Leaves, including dates, byte arrays and PlistUID, fall back to QVariant equality.
        EXPECT_EQ(actual, expected);
    }
}

} // namespace

TEST(PropertyList, RoundTripsEveryTypeInBothFormats) {
    // Each pass writes and reads back the full sample, and detected must report the format that
    // was written.
    for (PropertyList::Format format : {PropertyList::Format::Xml, PropertyList::Format::Binary}) {
        QVariantMap values = sampleValues();
        Error error;
        const QByteArray data = PropertyList::toData(values, format, &error);
        // An empty result marks a failed write, with the reason in error.
        ASSERT_FALSE(data.isEmpty()) << error.localizedDescription().toStdString();
        PropertyList::Format detected{};
        const auto back = PropertyList::fromData(data, &error, &detected);
        ASSERT_TRUE(back) << error.localizedDescription().toStdString();
        EXPECT_EQ(detected, format);
        expectSameTypesAndValues(*back, values);
    }
}

TEST(PropertyList, KeepsMillisecondsOfDatesInBinary) {
    // 250 ms on a leap day just before midnight: the milliseconds must survive the binary date
    // encoding.
    const QDateTime date = utc(2020, 2, 29, 23, 59, 59, 250);
    const auto back = PropertyList::fromData(PropertyList::toData(QVariantList{date}, PropertyList::Format::Binary));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toList().value(0).toDateTime(), date);
}

TEST(PropertyList, ReadsFilesWrittenByPythonPlistlib) {
    // Matches the fixtures' content; "data" holds all 256 byte values in order, built by the
    // lambda below.
    const QVariantMap expected{
        {"string", "Framewright"},
        {"unicode", QStringLiteral("Gr\u00fc\u00dfe \u2713 ") + QString::fromUcs4(U"\U0001D11E")},
        {"empty", QString("")},
        {"integer", qint64(42)},
        {"negative", qint64(-7)},
        {"int64max", std::numeric_limits<qint64>::max()},
        {"int64min", std::numeric_limits<qint64>::min()},
        {"uint64max", QVariant::fromValue(std::numeric_limits<quint64>::max())},
        {"real", 0.1},
        {"yes", true},
        {"no", false},
        {"date", utc(2013, 5, 17, 9, 30, 15)},
        {"old date", utc(1900, 1, 1, 0, 0, 0)},
        {"data",
         [] {
             QByteArray all;
             for (int i = 0; i < 256; ++i)
                 all.append(char(i));
             return all;
         }()},
        {"array", QVariantList{qint64(1), "two", QVariantList{3.5, QVariantMap{{"four", qint64(4)}}}, QVariantList{}}},
        {"dict", QVariantMap{{"nested", QVariantMap{{"deeper", QVariantList{"x"}}}}, {"emptyDict", QVariantMap{}}}},
    };
    for (const char* name : {"types.xml", "types.bin"}) {
        SCOPED_TRACE(name);
        Error error;
        // Both the XML and the binary fixture must decode to the same expected map.
        const auto value = PropertyList::fromFile(coreFixture(name), &error);
        ASSERT_TRUE(value) << error.localizedDescription().toStdString();
        expectSameTypesAndValues(*value, expected);
    }
    // uid.bin is checked on its own, since expected has no uid entry; 300 is above 255, so that
    // UID cannot fit in one byte.
    const auto uids = PropertyList::fromFile(coreFixture("uid.bin"));
    ASSERT_TRUE(uids);
    EXPECT_EQ(uids->toMap().value("ref").value<PlistUID>().value, 7u);
    EXPECT_EQ(uids->toMap().value("refs").toList().value(1).value<PlistUID>().value, 300u);
}

TEST(PropertyList, WrittenFilesReadBackInPythonPlistlib) {
    // python3 is required; plistutil below is optional.
    ASSERT_FALSE(findTool("python3").isEmpty());
    const QString dir = artifactsDir("PlatformCore");
    const QString script =
        QStringLiteral("import plistlib, sys, datetime\n"
                       "for path in sys.argv[1:]:\n"
                       "    d = plistlib.load(open(path, 'rb'))\n"
                       "    assert d['negative'] == -7, d['negative']\n"
                       "    assert d['int64min'] == -2**63\n"
                       "    assert d['uint64max'] == 2**64 - 1, d['uint64max']\n"
                       "    assert d['real'] == 0.1\n"
                       "    assert d['yes'] is True and d['no'] is False\n"
                       "    assert d['date'] == datetime.datetime(2013, 5, 17, 9, 30, 15), d['date']\n"
                       "    assert d['old date'] == datetime.datetime(1900, 1, 1), d['old date']\n"
                       "    assert d['data'] == b'\\x00\\x01\\xff'\n"
                       "    assert d['string'] == 'Gr\\u00fc\\u00dfe \\u2713 \\U0001D11E'\n"
                       "    assert d['array'][2][1]['four'] == 4\n"
                       "    assert d['dict']['nested']['deeper'] == ['x']\n"
                       "    print('ok')\n");
    QStringList paths;
    for (auto [format, name] : {std::pair{PropertyList::Format::Xml, "written.xml"},
                                std::pair{PropertyList::Format::Binary, "written.bin"}}) {
        QVariantMap values = sampleValues();
        values.remove("uid"); // XML has no UID type
        const QString path = dir + "/" + name;
        Error error;
        ASSERT_TRUE(PropertyList::writeToFile(values, path, format, &error))
            << error.localizedDescription().toStdString();
        paths << path;
    }
    QString errorText;
    const QByteArray out = runPython(script, paths, &errorText);
    // Two files give two lines of ok; errorText is printed when they do not.
    EXPECT_EQ(out, "ok\nok\n") << errorText.toStdString();

    const QString plistutil = findTool("plistutil");
    // Runs only when plistutil is installed: it converts the binary file, paths.at(1), to XML
    // within 10 s, and the int64min key must appear in the output.
    if (!plistutil.isEmpty()) {
        QProcess process;
        process.start(plistutil, {"-i", paths.at(1), "-f", "xml"});
        process.waitForFinished(10000);
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_TRUE(process.readAllStandardOutput().contains("<key>int64min</key>"));
    }
}

TEST(PropertyList, RejectsMalformedInputWithAnError) {
    QByteArray truncated = PropertyList::toData(sampleValues(), PropertyList::Format::Binary);
    // Dropping the last 40 bytes removes the end of the file, where the binary format keeps its
    // trailer.
    truncated.chop(40);
    QByteArray badOffsetTable = PropertyList::toData(QVariantList{"a", "b"}, PropertyList::Format::Binary);
    badOffsetTable[badOffsetTable.size() - 1] = char(0xF0); // table offset beyond the file
    // One array claiming 2^62 elements, in a file of 51 bytes.
    QByteArray hugeCount("bplist00\xAF\x13\x40\x00\x00\x00\x00\x00\x00\x00\x08", 19);
    // The appends complete the stated size: 19 bytes above, 8 more here, then three 8-byte
    // big-endian values (1, 0 and 18), so 19 + 8 + 24 = 51.
    hugeCount.append(QByteArray(6, 0)).append(char(1)).append(char(1));
    for (quint64 v : {quint64(1), quint64(0), quint64(18)}) {
        for (int s = 56; s >= 0; s -= 8)
            hugeCount.append(char(v >> s));
    }
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"empty", QByteArray()},
        {"huge element count", hugeCount},
        {"text", "hello"},
        {"broken xml", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>"},
        {"truncated binary", truncated},
        {"bad offset table", badOffsetTable},
        {"only a header", "bplist00"},
        // {"a\0b": 1} as python's plistlib writes it: libplist would abort on such a key.
        {"NUL in a binary key", QByteArray("bplist00\xd1\x01\x02\x53\x61\x00\x62\x10\x01\x08\x0b\x0f\x00\x00"
                                           "\x00\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00"
                                           "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x11",
                                           52)},
        // {"k": "a\0b"}: libplist would cut the value short.
        {"NUL in a binary string", QByteArray("bplist00\xd1\x01\x02\x51\x6b\x53\x61\x00\x62\x08\x0b\x0d\x00\x00\x00"
                                              "\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x00"
                                              "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x11",
                                              52)},
        {"NUL reference in an XML key", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a&#x0;b</key>"
                                        "<integer>1</integer></dict></plist>"},
        {"NUL byte in XML",
         QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><string>a\0b</string></plist>", 70)},
    };
    // Every case, whatever is wrong with it, must fail with the same domain and the corrupt-read
    // code.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Error error;
        EXPECT_FALSE(PropertyList::fromData(c.data, &error));
        EXPECT_EQ(error.domain(), platform::CocoaErrorDomain);
        EXPECT_EQ(error.code(), platform::PropertyListReadCorruptError);
    }
}

TEST(PropertyList, BoundsNestingAndSharedReferences) {
    // Binary: N arrays each holding the next, built by hand (our writer refuses such depth).
    auto nestedBinary = [](int n) {
        QByteArray body;
        QList<quint32> offsets;
        for (int i = 0; i < n; ++i) {
            offsets << quint32(8 + body.size());
            if (i < n - 1) {
                body.append(char(0xA1));
                const quint32 ref = quint32(i + 1);
                body.append(char(ref >> 24)).append(char(ref >> 16)).append(char(ref >> 8)).append(char(ref));
            } else {
                body.append(char(0xA0));
            }
        }
        QByteArray data = "bplist00" + body;
        const quint64 table = quint64(data.size());
        for (quint32 o : offsets) {
            data.append(char(o >> 24)).append(char(o >> 16)).append(char(o >> 8)).append(char(o));
        }
        // After the 4-byte offset table, the trailer ends with three 8-byte big-endian values: n,
        // 0 and the table's position.
        data.append(QByteArray(6, 0)).append(char(4)).append(char(4));
        for (quint64 v : {quint64(n), quint64(0), table}) {
            for (int s = 56; s >= 0; s -= 8)
                data.append(char(v >> s));
        }
        return data;
    };
    // 100 levels must decode; 200000 must fail with a message containing "deeply".
    EXPECT_TRUE(PropertyList::fromData(nestedBinary(100)));
    Error error;
    EXPECT_FALSE(PropertyList::fromData(nestedBinary(200000), &error));
    EXPECT_TRUE(error.localizedDescription().contains("deeply"));

    const QByteArray deepXml = "<?xml version=\"1.0\"?><plist version=\"1.0\">" + QByteArray("<array>").repeated(100000)
                               + QByteArray("</array>").repeated(100000) + "</plist>";
    // The XML reader must also refuse 100000 nested arrays; only the failure is checked here, not
    // the message.
    EXPECT_FALSE(PropertyList::fromData(deepXml, &error));

    // 40 levels of an array holding the next level twice: 2^40 values once expanded.
    QByteArray body;
    QList<quint8> offsets;
    const int levels = 40;
    // Each level but the last holds two one-byte references to the next, so the file stays tiny:
    // level i sits at 8 + 3i, the last at 125, and the file before the table is 126 bytes, still
    // within the one-byte offsets.
    for (int i = 0; i < levels; ++i) {
        offsets << quint8(8 + body.size());
        if (i < levels - 1) {
            body.append(char(0xA2)).append(char(i + 1)).append(char(i + 1));
        } else {
            body.append(char(0xA0));
        }
    }
    QByteArray bomb = "bplist00" + body;
    const quint8 table = quint8(bomb.size());
    for (quint8 o : offsets)
        bomb.append(char(o));
    bomb.append(QByteArray(6, 0)).append(char(1)).append(char(1));
    for (quint64 v : {quint64(levels), quint64(0), quint64(table)}) {
        for (int s = 56; s >= 0; s -= 8)
            bomb.append(char(v >> s));
    }
    // Reading must refuse to expand the shared references into 2^40 values and report "too many".
    EXPECT_FALSE(PropertyList::fromData(bomb, &error));
    EXPECT_TRUE(error.localizedDescription().contains("too many"));
}

TEST(PropertyList, RefusesValuesAPropertyListCannotHold) {
    // None of these has a property-list form: nulls at any depth, a QPoint, or a string holding
    // NUL.
    const struct {
        const char* name;
        QVariant value;
    } cases[] = {
        {"null", QVariant()},
        {"nullptr", QVariant::fromValue(nullptr)},
        {"nested null", QVariantMap{{"a", QVariantList{QVariant()}}}},
        {"point", QVariant::fromValue(QPoint(1, 2))},
        {"NUL in string", QString(QChar(0))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Error error;
        // Writing yields empty data and the write-invalid code, and isValid gives the same answer
        // without writing.
        EXPECT_TRUE(PropertyList::toData(c.value, PropertyList::Format::Binary, &error).isEmpty());
        EXPECT_EQ(error.code(), platform::PropertyListWriteInvalidError);
        EXPECT_FALSE(PropertyList::isValid(c.value));
    }
}

TEST(PropertyList, FileErrorsNameThePathAndKeepTheOldFile) {
    Error error;
    // A missing file gives the no-such-file code and puts the path in userInfo under
    // FilePathErrorKey.
    EXPECT_FALSE(PropertyList::fromFile(QDir::tempPath() + "/does-not-exist.plist", &error));
    EXPECT_EQ(error.code(), platform::FileReadNoSuchFileError);
    EXPECT_TRUE(error.userInfo().contains(platform::FilePathErrorKey));

    const QString path = temporaryHome() + "/keep.plist";
    ASSERT_TRUE(PropertyList::writeToFile(QVariantMap{{"a", qint64(1)}}, path, PropertyList::Format::Xml));
    // Writing an invalid value to an existing path fails, and the earlier content must still read
    // back as a = 1.
    EXPECT_FALSE(PropertyList::writeToFile(QVariant(), path, PropertyList::Format::Xml, &error));
    const auto kept = PropertyList::fromFile(path);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->toMap().value("a"), QVariant(qint64(1)));
}
