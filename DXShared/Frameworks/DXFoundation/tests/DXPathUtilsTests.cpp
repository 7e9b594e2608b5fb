/*
 * Tests path helpers and small utilities: relative and absolute paths, unique names, sizes and
 * volumes, same-volume temporary folders, bounded link resolution, type identifiers, numeric
 * string order, digests, UUIDs, pointer strings, URL queries, command URLs, extended attributes
 * and resource values. PathFixture gives each test a fresh temporary folder and makes files in it,
 * creating parent folders as needed.
 */
#include "DXComparison.h"
#include "DXPathUtils.h"
#include "ExtendedAttributes.h"
#include "GenericResourceValue.h"
#include "InterAppCommunication.h"
#include "MD5Extensions.h"
#include "Ptr.h"
#include "QtPrinters.h"
#include "QueryComponents.h"
#include "ResourceValue.h"
#include "UUID.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>

#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

class PathFixture : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return dir.path() + "/" + relative; }
    void touch(const QString& relative, const QByteArray& content = "x") const {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile f(path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QTemporaryDir dir;
};

} // namespace

TEST(DXPathUtilsTest, RelativeAndAbsolutePaths) {
    struct Case {
        const char* base;
        const char* absolute;
        const char* expected; // nullptr: nil
    } cases[] = {
        {"/a/b", "/a/b/c/d", "c/d"}, {"/a/b", "/x/y", nullptr}, {"/a/b", "/a/bc/d", nullptr},
        {"/a/b", "/a/bc", nullptr},  {"/a/b", "/a/b", ""},      {"/a/b/", "/a/b/c", "c"},
        {"/", "/a/b", "a/b"},        {"/a/b", "/a", nullptr},
    };
    for (const Case& c : cases) {
        const QString result = DXPathUtils::relativePathWithBasePath(c.base, c.absolute);
        if (c.expected) {
            EXPECT_EQ(result, c.expected) << c.base << " " << c.absolute;
            // Empty and null are different answers here: a path equal to the base must give an
            // empty string, never a null one.
            EXPECT_FALSE(result.isNull());
        } else {
            EXPECT_TRUE(result.isNull()) << c.base << " " << c.absolute << " gave " << result.toStdString();
        }
    }
    EXPECT_EQ(DXPathUtils::absolutePathWithBasePath("/a/b", "c/d"), "/a/b/c/d");
    // The trailing slash on the base is ignored and ".." goes up one folder, so /a/b plus ../c is
    // /a/c.
    EXPECT_EQ(DXPathUtils::absolutePathWithBasePath("/a/b/", "../c"), "/a/c");
    EXPECT_EQ(DXPathUtils::stringByStandardizingPath("~/Movies//x/./y/"), QDir::homePath() + "/Movies/x/y");
    EXPECT_TRUE(DXPathUtils::isRelativePath("a/b"));
    EXPECT_FALSE(DXPathUtils::isRelativePath("/a/b"));
    // A null string counts as neither relative nor absolute.
    EXPECT_FALSE(DXPathUtils::isRelativePath(QString()));
}

TEST_F(PathFixture, UniquePathForProposedPath) {
    touch("a.mov");
    touch("a-1.mov");
    touch("a");
    // a.mov and a-1.mov already exist, so counting goes on to -2. Without an extension, the number
    // goes at the end of the name.
    EXPECT_EQ(DXPathUtils::uniquePathForProposedPath(path("a.mov")), path("a-2.mov"));
    EXPECT_EQ(DXPathUtils::uniquePathForProposedPath(path("a")), path("a-1"));
    EXPECT_EQ(DXPathUtils::uniquePathForProposedPath(path("b.mov")), path("b.mov"));
}

TEST_F(PathFixture, SizesExistenceAndVolumes) {
    touch("f/one", QByteArray(100, 'a'));
    touch("f/sub/two", QByteArray(23, 'b'));
    touch("f/.hidden", QByteArray(7, 'c'));
    // The folder's size is 100 + 23 + 7 = 130. Files in subfolders and hidden files are counted.
    EXPECT_EQ(DXPathUtils::fileSize(path("f")), 130u);
    EXPECT_EQ(DXPathUtils::fileSize(path("f/one")), 100u);
    // A missing path has size 0 rather than an error.
    EXPECT_EQ(DXPathUtils::fileSize(path("missing")), 0u);
    EXPECT_TRUE(DXPathUtils::fileExists(path("f/one")));
    EXPECT_FALSE(DXPathUtils::fileExists(path("missing")));
    EXPECT_FALSE(DXPathUtils::fileExists(QString()));
    EXPECT_TRUE(DXPathUtils::fileExists(QUrl::fromLocalFile(path("f/one"))));

    const auto space = DXPathUtils::freeDiskSpaceInBytes(dir.path());
    ASSERT_TRUE(space.has_value());
    EXPECT_GT(*space, 0);
    // Free space needs an existing path, so a missing nested path gives no value.
    EXPECT_FALSE(DXPathUtils::freeDiskSpaceInBytes(path("missing/deeper")).has_value());

    const int16_t volume = DXPathUtils::volumeRefNum(dir.path());
    // Volume reference numbers are negative.
    EXPECT_LT(volume, 0);
    EXPECT_EQ(DXPathUtils::volumeRefNum(path("not/yet/made.mov")), volume) << "the nearest existing ancestor decides";
    EXPECT_TRUE(DXPathUtils::volumeName(dir.path()).isNull()) << "a plain path is no file URL string";
}

TEST_F(PathFixture, TemporaryFolderIsOnTheSameVolume) {
    touch("movie.mov");
    const QString temp = DXPathUtils::pathToTempFolderOnSameVolume(path("movie.mov"));
    ASSERT_FALSE(temp.isEmpty());
    struct stat a, b;
    ASSERT_EQ(::stat(QFile::encodeName(path("movie.mov")).constData(), &a), 0);
    ASSERT_EQ(::stat(QFile::encodeName(temp).constData(), &b), 0);
    // rename cannot cross devices, so an equal st_dev is what lets the replace below succeed.
    EXPECT_EQ(a.st_dev, b.st_dev);
    // A new file made there can be renamed over the original.
    QFile fresh(temp + "/fw-fresh-copy.mov");
    ASSERT_TRUE(fresh.open(QIODevice::WriteOnly));
    fresh.write("new");
    fresh.close();
    EXPECT_EQ(
        ::rename(QFile::encodeName(fresh.fileName()).constData(), QFile::encodeName(path("movie.mov")).constData()), 0);
    EXPECT_EQ(DXPathUtils::URLToTempFolderOnSameVolume(QUrl::fromLocalFile(path("movie.mov"))).toLocalFile(), temp);
}

TEST_F(PathFixture, LinkResolutionIsBounded) {
    touch("real/file.txt");
    ASSERT_TRUE(QFile::link(path("real"), path("dirlink")));
    // A relative link target is resolved against the link's own folder, so real/rel leads to
    // real/file.txt.
    ASSERT_TRUE(QFile::link("file.txt", path("real/rel")));
    ASSERT_TRUE(QFile::link(path("loop-b"), path("loop-a")));
    ASSERT_TRUE(QFile::link(path("loop-a"), path("loop-b")));
    ASSERT_TRUE(QFile::link(path("nowhere"), path("dangling")));
    const QString real = QFileInfo(path("real/file.txt")).canonicalFilePath();

    EXPECT_EQ(DXPathUtils::pathByResolvingSymlinksAndAliases(path("dirlink/rel")), real);
    EXPECT_EQ(DXPathUtils::pathByConditionallyResolvingSymlink(path("real/rel")), path("real/file.txt"));
    // The conditional form answers null for a path that is not a link, while the plain form
    // returns such a path unchanged.
    EXPECT_TRUE(DXPathUtils::pathByConditionallyResolvingSymlink(path("real/file.txt")).isNull());
    EXPECT_EQ(DXPathUtils::pathByResolvingSymlink(path("real/file.txt")), path("real/file.txt"));
    EXPECT_EQ(DXPathUtils::pathByIterativelyResolvingSymlinkOrAlias(path("real/rel")), path("real/file.txt"));
    // A cycle of links ends with nil instead of hanging.
    EXPECT_TRUE(DXPathUtils::pathByIterativelyResolvingSymlinkOrAlias(path("loop-a")).isNull());
    EXPECT_TRUE(DXPathUtils::pathByResolvingSymlinksAndAliases(path("loop-a/x")).isNull());
    // A dangling link gives null, and so does any relative input.
    EXPECT_TRUE(DXPathUtils::pathByResolvingSymlinksAndAliases(path("dangling")).isNull());
    EXPECT_TRUE(DXPathUtils::pathByResolvingSymlinksAndAliases("relative/path").isNull());
    EXPECT_TRUE(DXPathUtils::pathByConditionallyResolvingAlias(path("real/file.txt")).isNull());
    EXPECT_EQ(
        DXPathUtils::URLByResolvingSymlinksAndAliases(QUrl::fromLocalFile(path("dirlink/file.txt"))).toLocalFile(),
        real);

    // A chain just within the limit resolves; one link more does not.
    QString previous = path("real/file.txt");
    // chain0 points at the file and every later link points at the one before it, so chain k is k
    // + 1 links away from the file. chain(Max - 1) needs exactly MaximumLinkResolutions hops;
    // chain(Max) needs one more.
    for (int i = 0; i < DXPathUtils::MaximumLinkResolutions + 1; ++i) {
        const QString link = path(QString("chain%1").arg(i));
        ASSERT_TRUE(QFile::link(previous, link));
        previous = link;
    }
    EXPECT_EQ(DXPathUtils::pathByIterativelyResolvingSymlinkOrAlias(
                  path(QString("chain%1").arg(DXPathUtils::MaximumLinkResolutions - 1))),
              path("real/file.txt"));
    EXPECT_TRUE(DXPathUtils::pathByIterativelyResolvingSymlinkOrAlias(
                    path(QString("chain%1").arg(DXPathUtils::MaximumLinkResolutions)))
                    .isNull());
}

TEST_F(PathFixture, TypeIdentifiers) {
    touch("picture.png", QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"));
    touch("notes.txt", "hello");
    EXPECT_EQ(DXPathUtils::uti(path("picture.png")), "public.png");
    EXPECT_EQ(DXPathUtils::uti(path("notes.txt")), "public.plain-text");
    EXPECT_EQ(DXPathUtils::uti(dir.path()), "public.folder");
    // A missing file gives null even though its extension is known, so the type is not taken from
    // the name alone.
    EXPECT_TRUE(DXPathUtils::uti(path("missing.png")).isNull());
    EXPECT_TRUE(DXPathUtils::uti(QString()).isNull());
    EXPECT_EQ(DXUtiForExtension("png"), "public.png");
    EXPECT_EQ(DXUtiForExtension("mov"), "com.apple.quicktime-movie");
    EXPECT_EQ(DXUtiForExtension("jpg"), "public.jpeg");
    // An unknown extension gives null rather than a generic type.
    EXPECT_TRUE(DXUtiForExtension("zzzzqq").isNull());
}

TEST(DXComparisonTest, NumericCaseInsensitiveOrdering) {
    using DXComparison::caseInsensitiveNumericCompare;
    // Only the last components are compared, and digits compare as numbers: Img2 comes before
    // img10 although /y sorts after /x.
    EXPECT_EQ(DXComparison::caseInsensitiveNumericLastPathComponentCompare("/x/Img2.png", "/y/img10.png"), -1);
    EXPECT_EQ(caseInsensitiveNumericCompare("frame 9", "frame 10"), -1);
    EXPECT_EQ(caseInsensitiveNumericCompare("B", "a"), 1);
    EXPECT_EQ(caseInsensitiveNumericCompare("abc", "abc"), 0);
    // Strings that differ only in case still get a non-zero order, and swapping the arguments
    // flips its sign.
    EXPECT_NE(caseInsensitiveNumericCompare("abc", "ABC"), 0) << "forced ordering";
    EXPECT_EQ(caseInsensitiveNumericCompare("abc", "ABC"), -caseInsensitiveNumericCompare("ABC", "abc"));
}

TEST(DXStringCategoriesTest, DigestsIdentifiersAndPointers) {
    EXPECT_EQ(MD5Extensions::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(MD5Extensions::md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(MD5Extensions::stringWithMD5OfData(QByteArray("abc")), "900150983cd24fb0d6963f7d28e17f72");
    const QString uuid = UUID::UUIDString();
    EXPECT_TRUE(
        QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$").match(uuid).hasMatch())
        << uuid.toStdString();
    EXPECT_NE(uuid, UUID::UUIDString());

    struct Case {
        const char* text;
        std::uintptr_t value;
    } cases[] = {{"0x1f", 31}, {"zz", 0}, {"1f", 31}, {"0X1f", 0}, {"0x10g7", 16}, {"", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(Ptr::ptrValue(c.text), c.value) << c.text;
    }
    EXPECT_EQ(Ptr::ptrValue(QString()), 0u);
    int probe = 0;
    // A string made from a pointer reads back to the same address.
    EXPECT_EQ(Ptr::ptrValue(Ptr::stringWithPtr(&probe)), reinterpret_cast<std::uintptr_t>(&probe));
}

TEST(QueryComponentsTest, ParseAndBuild) {
    const QVariantMap parsed = QueryComponents::queryComponents(QUrl("app://x?a=1&b&c=x%20y&a=2"));
    // For a repeated key the last value wins (a=2). Keys without a value are dropped, and percent
    // escapes are decoded.
    EXPECT_EQ(parsed, (QVariantMap{{"a", "2"}, {"c", "x y"}}));
    EXPECT_TRUE(QueryComponents::queryComponents(QUrl("app://x")).isEmpty());
    EXPECT_TRUE(QueryComponents::queryComponents(QUrl("app://x?b&d")).isEmpty());
    EXPECT_EQ(QueryComponents::stringFromQueryComponents({}), "");
    // The builder leaves "/", ":", "+" and "?" unescaped in values.
    EXPECT_EQ(QueryComponents::stringFromQueryComponents({{"a", "1"}, {"path", "/x:y+z?"}}), "a=1&path=/x:y+z?");
}

TEST(InterAppCommunicationTest, CommandUrlsRoundTripEveryValue) {
    const QVariantMap arguments{{"file", QUrl::fromLocalFile("/tmp/a b.mov")},
                                {"count", 3},
                                {"title", QString::fromUtf8("Tom & Jerry = #1 + ü")}};
    const QUrl url = InterAppCommunication::URLWithScheme("framewright", "capture", arguments);
    EXPECT_EQ(url.scheme(), "framewright");
    EXPECT_EQ(InterAppCommunication::command(url), "capture");
    const QVariantMap back = InterAppCommunication::arguments(url);
    EXPECT_EQ(back.value("count").toString(), "3");
    // Values come back as strings: a number as its digits and a file URL in its encoded URL form.
    EXPECT_EQ(back.value("file").toString(), "file:///tmp/a%20b.mov");
    // A value holding "&" or "=" can neither add nor replace arguments.
    EXPECT_EQ(back.value("title").toString(), QString::fromUtf8("Tom & Jerry = #1 + ü"));
    EXPECT_EQ(back.size(), 3);
    EXPECT_EQ(InterAppCommunication::command(QUrl("other://print")), "print");
}

TEST_F(PathFixture, ExtendedAttributesTypedRoundTrip) {
    touch("attr.txt");
    const QUrl url = QUrl::fromLocalFile(path("attr.txt"));
    // The probe skips the test on file systems that refuse user extended attributes, rather than
    // failing it.
    if (::setxattr(QFile::encodeName(url.toLocalFile()).constData(), "user.fw.probe", "1", 1, 0) != 0) {
        GTEST_SKIP() << "the file system refuses user extended attributes (errno " << errno << ")";
    }
    EXPECT_TRUE(ExtendedAttributes::setBoolValue(url, true, "com.draxo.flag"));
    EXPECT_TRUE(ExtendedAttributes::boolValue(url, "com.draxo.flag"));
    EXPECT_TRUE(ExtendedAttributes::setIntegerValue(url, -1234567890123LL, "com.draxo.count"));
    EXPECT_EQ(ExtendedAttributes::integerValue(url, "com.draxo.count"), -1234567890123LL);
    EXPECT_TRUE(ExtendedAttributes::setStringValue(url, QString::fromUtf8("Grüße"), "com.draxo.name"));
    EXPECT_EQ(ExtendedAttributes::stringValue(url, "com.draxo.name"), QString::fromUtf8("Grüße"));
    char raw[16] = {};
    // The key is stored with a "user." prefix, and a bool is stored as a single byte holding 1.
    EXPECT_EQ(::getxattr(QFile::encodeName(url.toLocalFile()).constData(), "user.com.draxo.flag", raw, sizeof raw), 1);
    EXPECT_EQ(raw[0], 1);
    EXPECT_TRUE(ExtendedAttributes::removeValue(url, "com.draxo.name"));
    EXPECT_TRUE(ExtendedAttributes::stringValue(url, "com.draxo.name").isNull());
    EXPECT_FALSE(ExtendedAttributes::boolValue(url, "absent"));
    // Absent attributes read as false, 0 or a null string.
    EXPECT_EQ(ExtendedAttributes::integerValue(url, "absent"), 0);
    // Not a file URL: nothing is touched.
    EXPECT_FALSE(ExtendedAttributes::setBoolValue(QUrl("https://example.org/x"), true, "com.draxo.flag"));
    EXPECT_FALSE(ExtendedAttributes::boolValue(QUrl("https://example.org/x"), "com.draxo.flag"));
}

TEST_F(PathFixture, ResourceValues) {
    touch("r.txt", "12345");
    const QUrl url = QUrl::fromLocalFile(path("r.txt"));
    EXPECT_TRUE(GenericResourceValue::isRegularFile(url));
    EXPECT_FALSE(GenericResourceValue::isDirectory(url));
    EXPECT_TRUE(GenericResourceValue::isDirectory(QUrl::fromLocalFile(dir.path())));
    EXPECT_TRUE(GenericResourceValue::isReadable(url));
    EXPECT_EQ(ResourceValue::integerValueForResource(url, ResourceValue::FileSizeKey), 5);
    // The file size is a number, so the string getter answers null for it.
    EXPECT_TRUE(ResourceValue::stringValueForResource(url, ResourceValue::FileSizeKey).isNull())
        << "typed getters answer only values of their type";

    const QDateTime when(QDate(2020, 5, 17), QTime(10, 30, 0), Qt::UTC);
    platform::Error error;
    EXPECT_TRUE(ResourceValue::setDateValue(url, when, ResourceValue::ContentModificationDateKey, &error));
    EXPECT_EQ(GenericResourceValue::modificationDate(url), when);
    // Only the modification date can be set. Any other key fails with EPERM in the POSIX error
    // domain.
    EXPECT_FALSE(ResourceValue::setBoolValue(url, true, ResourceValue::IsDirectoryKey, &error));
    EXPECT_EQ(error.domain(), ResourceValue::POSIXErrorDomain);
    EXPECT_EQ(error.code(), EPERM);

    const QUrl missing = QUrl::fromLocalFile(path("missing"));
    EXPECT_FALSE(ResourceValue::objectValueForResource(missing, ResourceValue::IsRegularFileKey, &error).isValid());
    // Reading a missing file gives an invalid value and fills the error with ENOENT.
    EXPECT_EQ(error.code(), ENOENT);
    EXPECT_FALSE(GenericResourceValue::isRegularFile(missing));
}
