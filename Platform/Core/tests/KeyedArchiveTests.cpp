/*
 * Tests KeyedArchive, which encodes a variant tree as a keyed archive inside a binary property
 * list and decodes it again. The tests cover round trips with immutable or mutable class names, an
 * archive written by Python's plistlib, and an archive of ours read by a small independent Python
 * decoder. They also cover hostile input that must fail with a coder error, caller-set limits,
 * values that cannot be archived, and shared references. The helpers build archives by hand: entry
 * 0 of $objects is "$null", objects refer to each other by PlistUID index, and class descriptions
 * carry $classname.
 */
#include "KeyedArchive.h"

#include "CoreTestData.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

using platform::Error;
using platform::KeyedArchive;
using platform::PlistUID;
using platform::PropertyList;
using namespace platform::testing;

namespace {

// A PlistUID variant is how the archive refers to an entry in $objects by its index.
QVariant uid(quint64 v) { return QVariant::fromValue(PlistUID{v}); }

// Builds a class description with the name and its parent chain up to NSObject. An object points
// at this entry through its "$class" UID.
QVariantMap classEntry(const QString& name) {
    return {{"$classname", name}, {"$classes", QVariantList{name, "NSObject"}}};
}

// An archive in the keyed layout around the given object table (root = object 1).
QByteArray archiveWith(const QVariantList& objects, const QVariant& root = uid(1)) {
    // The header includes the version that the decoder checks. The "wrong version" case replaces
    // it with 1.
    const QVariantMap archive{{"$archiver", "NSKeyedArchiver"},
                              {"$version", qint64(100000)},
                              {"$top", QVariantMap{{"root", root}}},
                              {"$objects", objects}};
    return PropertyList::toData(archive, PropertyList::Format::Binary);
}

// Covers each kind of value the encoder handles: double, string, bool, negative integer, bytes,
// nested list and map, a UTC date with milliseconds, and a null.
QVariantMap settings() {
    return {
        {"Frame Rate", 25.0},
        {"Title", "My Movie"},
        {"Enabled", true},
        {"Count", qint64(-3)},
        {"Thumbnail", QByteArray("\x89PNG\r\n")},
        {"Markers", QVariantList{qint64(12), "twelve", QVariantList{}, QVariantMap{{"Title", "Shared string"}}}},
        {"Created", QDateTime(QDate(2013, 5, 17), QTime(9, 30, 15, 500), QTimeZone::utc())},
        {"Nothing", QVariant::fromValue(nullptr)},
    };
}

} // namespace

TEST(KeyedArchive, RoundTripsWithEitherClassNames) {
    // The two choices change only the class names that are written. Either way the decoded value
    // must equal settings().
    for (auto names : {KeyedArchive::ClassNames::Immutable, KeyedArchive::ClassNames::Mutable}) {
        Error error;
        const QByteArray data = KeyedArchive::archivedData(settings(), names, &error);
        ASSERT_FALSE(data.isEmpty()) << error.localizedDescription().toStdString();
        const auto back = KeyedArchive::unarchive(data, &error);
        ASSERT_TRUE(back) << error.localizedDescription().toStdString();
        EXPECT_EQ(*back, QVariant(settings()));
        // A null decodes to a std::nullptr_t variant rather than an invalid QVariant, so "Nothing"
        // keeps its key with a null value.
        EXPECT_EQ(back->toMap().value("Nothing").metaType(), QMetaType::fromType<std::nullptr_t>());

        // The layout itself: $null first, class names as asked, strings stored once.
        const QVariantMap archive = PropertyList::fromData(data)->toMap();
        const QVariantList objects = archive.value("$objects").toList();
        EXPECT_EQ(objects.value(0), QVariant("$null"));
        EXPECT_EQ(archive.value("$version"), QVariant(qint64(100000)));
        EXPECT_EQ(archive.value("$top").toMap().value("root").value<PlistUID>().value, 1u);
        QStringList classNames;
        for (const QVariant& object : objects) {
            classNames << object.toMap().value("$classname").toString();
        }
        const bool isMutable = names == KeyedArchive::ClassNames::Mutable;
        EXPECT_EQ(classNames.contains("NSMutableDictionary"), isMutable);
        EXPECT_EQ(classNames.contains("NSDictionary"), !isMutable);
        EXPECT_EQ(classNames.contains("NSMutableArray"), isMutable);
        // "Title" is a key both at the top level and inside Markers' map, yet it appears only once
        // in the table, so equal strings are stored once.
        EXPECT_EQ(objects.count(QVariant("Title")), 1);
    }
}

TEST(KeyedArchive, ReadsAnArchiveWrittenByPythonPlistlib) {
    Error error;
    const auto value = KeyedArchive::unarchive(readFile(coreFixture("archive-settings.bin")), &error);
    ASSERT_TRUE(value) << error.localizedDescription().toStdString();
    const QVariantMap map = value->toMap();
    EXPECT_EQ(map.value("Frame Rate"), QVariant(25.0));
    EXPECT_EQ(map.value("Title"), QVariant("My Movie"));
    EXPECT_EQ(map.value("Enabled"), QVariant(true));
    EXPECT_EQ(map.value("Thumbnail"), QVariant(QByteArray("\x89PNG\r\n")));
    EXPECT_EQ(map.value("Markers"), QVariant(QVariantList{qint64(12), "mutable text"}));
    EXPECT_EQ(map.value("Created").toDateTime(),
              QDateTime(QDate(2013, 5, 17), QTime(9, 30, 15, 500), QTimeZone::utc()));
    EXPECT_TRUE(map.value("Note").isNull());
    EXPECT_TRUE(map.value("Missing").isNull());
    EXPECT_EQ(map.size(), 8);
}

TEST(KeyedArchive, OurArchivesReadInPythonWithTheLayoutPeersExpect) {
    // The test needs python3 on the path, and the script reads the file written below.
    ASSERT_FALSE(findTool("python3").isEmpty());
    const QString path = artifactsDir("PlatformCore") + "/archive.bin";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(KeyedArchive::archivedData(settings(), KeyedArchive::ClassNames::Mutable));
    file.close();
    // A small independent decoder of the layout.
    const QString script = QStringLiteral(
        "import plistlib, sys\n"
        "a = plistlib.load(open(sys.argv[1], 'rb'))\n"
        "assert a['$archiver'] == 'NSKeyedArchiver' and a['$version'] == 100000\n"
        "objs = a['$objects']\n"
        "assert objs[0] == '$null'\n"
        "def d(ref):\n"
        "    o = objs[ref.data]\n"
        "    if not isinstance(o, dict): return o\n"
        "    c = objs[o['$class'].data]['$classname']\n"
        "    if c.endswith('Dictionary'): return {d(k): d(v) for k, v in zip(o['NS.keys'], o['NS.objects'])}\n"
        "    if c.endswith('Array'): return [d(v) for v in o['NS.objects']]\n"
        "    if c == 'NSDate': return round(o['NS.time'], 3)\n"
        "    if c == 'NSNull': return None\n"
        "    raise Exception(c)\n"
        "r = d(a['$top']['root'])\n"
        "assert objs[a['$top']['root'].data]['$class'] and r['Title'] == 'My Movie', r\n"
        "assert r['Markers'] == [12, 'twelve', [], {'Title': 'Shared string'}], r['Markers']\n"
        "assert r['Created'] == 390475815.5 and r['Nothing'] is None and r['Count'] == -3\n"
        "assert r['Enabled'] is True and r['Frame Rate'] == 25.0\n"
        "print('ok')\n");
    QString errorText;
    // runPython returns a null array on a non-zero exit, and errorText then carries Python's
    // standard error into the failure message.
    EXPECT_EQ(runPython(script, {path}, &errorText), "ok\n") << errorText.toStdString();
}

TEST(KeyedArchive, HostileArchivesGiveAnErrorNeverACrash) {
    const QVariantMap arrayClass = classEntry("NSArray");
    const QVariantMap dictClass = classEntry("NSDictionary");
    // Entries 1 to 500 are arrays, each holding a reference to the next entry. Entry 501 is the
    // string "leaf" and entry 502 is the NSArray class, so the nesting is 500 levels deep.
    QVariantList deep{"$null"};
    for (int i = 1; i <= 500; ++i) {
        deep << QVariantMap{{"NS.objects", QVariantList{uid(i + 1)}}, {"$class", uid(502)}};
    }
    deep << QString("leaf") << arrayClass;
    // Each level holds the next twice: 2^60 values once expanded.
    QVariantList bomb{"$null"};
    // Entries 1 to 60 each reference entry i+1 twice. Entry 61 is "x" and entry 62 is the class,
    // so the table holds only 62 entries but expands to 2^60 leaves.
    for (int i = 1; i <= 60; ++i) {
        bomb << QVariantMap{{"NS.objects", QVariantList{uid(i + 1), uid(i + 1)}}, {"$class", uid(62)}};
    }
    bomb << QString("x") << arrayClass;
    // Each row pairs a label for SCOPED_TRACE with bytes that unarchive must reject.
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"cycle (plistlib)", readFile(coreFixture("archive-cycle.bin"))},
        {"foreign class (plistlib)", readFile(coreFixture("archive-foreign-class.bin"))},
        {"not a plist", "NSKeyedArchiver"},
        {"not a dictionary", PropertyList::toData(QVariantList{}, PropertyList::Format::Binary)},
        {"wrong archiver", PropertyList::toData(QVariantMap{{"$archiver", "Other"}}, PropertyList::Format::Binary)},
        {"wrong version",
         [] {
             // Starts from a valid archive and changes only $version, so the version is the sole
             // defect.
             QVariantMap a = PropertyList::fromData(archiveWith({"$null", "x"}))->toMap();
             a["$version"] = qint64(1);
             return PropertyList::toData(a, PropertyList::Format::Binary);
         }()},
        {"no root", PropertyList::toData(QVariantMap{{"$archiver", "NSKeyedArchiver"},
                                                     {"$version", qint64(100000)},
                                                     {"$top", QVariantMap{}},
                                                     {"$objects", QVariantList{"$null"}}},
                                         PropertyList::Format::Binary)},
        {"root out of range", archiveWith({"$null", "x"}, uid(99))},
        {"root not a UID", archiveWith({"$null", "x"}, qint64(1))},
        {"element out of range",
         archiveWith({"$null", QVariantMap{{"NS.objects", QVariantList{uid(1000)}}, {"$class", uid(2)}}, arrayClass})},
        {"element not a UID",
         archiveWith({"$null", QVariantMap{{"NS.objects", QVariantList{qint64(1)}}, {"$class", uid(2)}}, arrayClass})},
        {"self reference via dictionary",
         archiveWith(
             {"$null",
              QVariantMap{{"NS.keys", QVariantList{uid(3)}}, {"NS.objects", QVariantList{uid(1)}}, {"$class", uid(2)}},
              dictClass, "k"})},
        {"key not a string",
         archiveWith(
             {"$null",
              QVariantMap{{"NS.keys", QVariantList{uid(3)}}, {"NS.objects", QVariantList{uid(3)}}, {"$class", uid(2)}},
              dictClass, qint64(5)})},
        {"unequal keys and objects",
         archiveWith(
             {"$null",
              QVariantMap{{"NS.keys", QVariantList{uid(3)}}, {"NS.objects", QVariantList{}}, {"$class", uid(2)}},
              dictClass, "k"})},
        {"objects not an array",
         archiveWith({"$null", QVariantMap{{"NS.objects", "oops"}, {"$class", uid(2)}}, arrayClass})},
        {"class missing", archiveWith({"$null", QVariantMap{{"NS.objects", QVariantList{}}}})},
        {"class is $null", archiveWith({"$null", QVariantMap{{"NS.objects", QVariantList{}}, {"$class", uid(0)}}})},
        {"class not a description",
         archiveWith({"$null", QVariantMap{{"NS.objects", QVariantList{}}, {"$class", uid(2)}}, "NSArray"})},
        {"date without time",
         archiveWith({"$null", QVariantMap{{"NS.time", "soon"}, {"$class", uid(2)}}, classEntry("NSDate")})},
        {"date out of range",
         archiveWith({"$null", QVariantMap{{"NS.time", 1e300}, {"$class", uid(2)}}, classEntry("NSDate")})},
        {"object a bare UID", archiveWith({"$null", uid(0)})},
        {"deep nesting", archiveWith(deep)},
        {"shared-reference bomb", archiveWith(bomb)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Checks that each case produced real bytes, so that a rejection is not simply due to
        // empty input.
        ASSERT_FALSE(c.data.isEmpty());
        Error error;
        EXPECT_FALSE(KeyedArchive::unarchive(c.data, &error));
        EXPECT_EQ(error.domain(), platform::CocoaErrorDomain);
        // Either coder code is accepted. The domain and a non-empty description are required for
        // every case.
        EXPECT_TRUE(error.code() == platform::CoderReadCorruptError
                    || error.code() == platform::CoderValueNotFoundError)
            << error.code();
        EXPECT_FALSE(error.localizedDescription().isEmpty());
    }
}

TEST(KeyedArchive, LimitsAreTheCallersToSet) {
    // The root is a list holding a list holding a list holding "x". maxDepth 2 rejects it, 4
    // accepts it, a 3-object cap rejects the table, and 16 bytes is less than the encoded data.
    const QByteArray data = KeyedArchive::archivedData(QVariantList{QVariantList{QVariantList{"x"}}});
    KeyedArchive::Limits tight;
    tight.maxDepth = 2;
    // A null Error pointer is allowed when only success matters.
    EXPECT_FALSE(KeyedArchive::unarchive(data, nullptr, tight));
    tight.maxDepth = 4;
    EXPECT_TRUE(KeyedArchive::unarchive(data, nullptr, tight));
    tight.maxObjects = 3;
    EXPECT_FALSE(KeyedArchive::unarchive(data, nullptr, tight));
    tight.maxObjects = 1000;
    tight.maxBytes = 16;
    EXPECT_FALSE(KeyedArchive::unarchive(data, nullptr, tight));
}

TEST(KeyedArchive, RefusesValuesItCannotArchive) {
    Error error;
    // A PlistUID given as a value is refused: the result is empty data and the code is
    // PropertyListWriteInvalidError.
    EXPECT_TRUE(KeyedArchive::archivedData(QVariantMap{{"uid", QVariant::fromValue(PlistUID{1})}},
                                           KeyedArchive::ClassNames::Immutable, &error)
                    .isEmpty());
    EXPECT_EQ(error.code(), platform::PropertyListWriteInvalidError);
}

TEST(KeyedArchive, SharedObjectsDecodeEverywhereTheyAreReferencedAndCountEachTime) {
    // The root array references object 2 (an array of two strings) three times.
    const QByteArray data =
        archiveWith({"$null", QVariantMap{{"NS.objects", QVariantList{uid(2), uid(2), uid(2)}}, {"$class", uid(5)}},
                     QVariantMap{{"NS.objects", QVariantList{uid(3), uid(4)}}, {"$class", uid(5)}}, "x", "y",
                     classEntry("NSMutableArray")});
    // The decoder expands a shared entry at every place it is referenced, so the result holds
    // three equal copies.
    const auto value = KeyedArchive::unarchive(data);
    ASSERT_TRUE(value);
    const QVariant inner = QVariantList{"x", "y"};
    EXPECT_EQ(*value, QVariant(QVariantList{inner, inner, inner}));

    KeyedArchive::Limits limits;
    limits.maxValues = 10; // 1 + 3 × 3 values once expanded
    EXPECT_TRUE(KeyedArchive::unarchive(data, nullptr, limits));
    // Nine is one less than the ten values counted on expansion, which shows that each reference
    // counts again.
    limits.maxValues = 9;
    EXPECT_FALSE(KeyedArchive::unarchive(data, nullptr, limits));
    // Resets to the default limits so that maxValues 9 does not decide the depth checks.
    limits = {};
    limits.maxDepth = 1; // the shared array sits one level down, its strings two
    EXPECT_FALSE(KeyedArchive::unarchive(data, nullptr, limits));
    // Depth 2 is enough, because the strings sit two levels below the root.
    limits.maxDepth = 2;
    EXPECT_TRUE(KeyedArchive::unarchive(data, nullptr, limits));
}
