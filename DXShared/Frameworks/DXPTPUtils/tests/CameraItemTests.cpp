/*
 * Checks how DXICCameraItem builds a folder tree from object infos, how items report kind, raw
 * state, paths, sizes and dates, and how DXGeneralMotionJPEGFrame splits a frame into its header
 * and JPEG parts. Object infos come from a helper that sets only handle, parent, format and name.
 */
#include "ConsoleCapture.h"
#include "DXGeneralMotionJPEGFrame.h"
#include "DXICCameraFile.h"
#include "DXICCameraFolder.h"
#include "DXPTPObjectInfo.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

std::shared_ptr<DXPTPObjectInfo> info(uint32_t handle, uint32_t parent, uint16_t format, const QString& name = "x") {
    auto i = std::make_shared<DXPTPObjectInfo>();
    i->setHandle(handle);
    i->setParentObject(parent);
    i->setObjectFormat(format);
    i->setFilename(name);
    return i;
}

// Counts every item below the folder, not the folder itself, and descends only into children that
// are DXICCameraFolder objects.
int countItems(const DXICCameraFolder& folder) {
    int n = 0;
    for (const auto& child : folder.compositeChildren()) {
        ++n;
        if (auto* sub = dynamic_cast<DXICCameraFolder*>(child.get())) {
            n += countItems(*sub);
        }
    }
    return n;
}

} // namespace

TEST(DXICCameraItem, BuildsATreeFromTheFirstRootEntry) {
    // A single entry whose parent is 7, not 0, leaves no root, so no tree is built.
    EXPECT_FALSE(DXICCameraItem::compositeFromObjectInfos({info(1, 7, 0x3001)}));

    // The first entry with parent 0 becomes the root even though it is a file. The later "second
    // root" is left out, while "stray.jpg", listed before the root, still lands under handle 1.
    auto root = DXICCameraItem::compositeFromObjectInfos(
        {info(9, 1, 0x3801, "stray.jpg"), info(1, 0, 0x3801, "first.jpg"), info(2, 0, 0x3001, "second root")});
    ASSERT_TRUE(root); // a file at the top still becomes a folder item
    EXPECT_EQ(root->name(), "first.jpg");
    EXPECT_TRUE(root->compositeChildren().size() == 1 && root->compositeChildren()[0]->name() == "stray.jpg");
    EXPECT_TRUE(root->isInTemporaryStore());
    EXPECT_FALSE(root->compositeChildren()[0]->isInTemporaryStore());

    // Below a folder whose handle equals its own parent handle (a root with handle 0), folder
    // entries are neither added nor descended into; files are.
    auto selfParent = DXICCameraItem::compositeFromObjectInfos(
        {info(0, 0, 0x3001, "root"), info(7, 0, 0x3001, "folder"), info(8, 0, 0x3801, "file")});
    ASSERT_TRUE(selfParent);
    ASSERT_EQ(selfParent->compositeChildren().size(), 1);
    EXPECT_EQ(selfParent->compositeChildren()[0]->name(), "file");
}

TEST(DXICCameraItem, DuplicateAndCircularHandlesEndTheRecursion) {
    ConsoleCapture console;
    // Handle 1 appears twice: as the root and as a folder inside its own child.
    auto root = DXICCameraItem::compositeFromObjectInfos({info(1, 0, 0x3001, "DCIM"), info(2, 1, 0x3001, "A"),
                                                          info(1, 2, 0x3001, "DCIM again"), info(3, 2, 0x3801, "f"),
                                                          info(3, 2, 0x3801, "f twice")});
    ASSERT_TRUE(root);
    // "DCIM again" repeats handle 1 and "f twice" repeats handle 3. Both are dropped, each with
    // one "is listed more than once" message, which leaves A and f.
    EXPECT_EQ(countItems(*root), 2); // A and f
    EXPECT_EQ(console.count("is listed more than once"), 2);

    // A chain deeper than the limit stops at the limit.
    QList<std::shared_ptr<DXPTPObjectInfo>> chain{info(1, 0, 0x3001)};
    // Handles 2 to 499 each hang below the handle one lower, giving a chain of 498 folders under
    // the root.
    for (uint32_t h = 2; h < 500; ++h) {
        chain.append(info(h, h - 1, 0x3001));
    }
    auto deep = DXICCameraItem::compositeFromObjectInfos(chain);
    ASSERT_TRUE(deep);
    // The items below the root number exactly the depth limit, and the cut is reported once, not
    // once per dropped level.
    EXPECT_EQ(countItems(*deep), DXICCameraItem::kMaximumFolderDepth);
    EXPECT_EQ(console.count("lies deeper than"), 1);
}

TEST(DXICCameraItem, AnswersTheItemInterface) {
    struct Case {
        uint16_t format;
        platform::CameraItem::Kind kind;
    };
    using K = platform::CameraItem::Kind;
    // Each pair is an object format and the kind expected from kindForObjectFormat; neighbouring
    // formats such as 0x3806 and 0x3807 map to different kinds.
    const Case kinds[] = {{0x3000, K::Folder}, {0x3001, K::Data},  {0x3008, K::Audio}, {0x3009, K::Audio},
                          {0x300A, K::Movie},  {0x300D, K::Movie}, {0x3800, K::Image}, {0x3806, K::Data},
                          {0x3807, K::Image},  {0x380C, K::Data},  {0x3810, K::Image}, {0x3811, K::Data}};
    for (const Case& c : kinds) {
        EXPECT_EQ(DXICCameraItem::kindForObjectFormat(c.format), c.kind) << c.format;
    }

    auto folder = std::make_shared<DXICCameraFolder>(info(1, 0, 0x3001, "DCIM"), 1);
    auto lower = std::make_shared<DXICCameraFile>(info(2, 1, 0x3801, "DSC_1.nef"), 2);
    auto upper = std::make_shared<DXICCameraFile>(info(3, 1, 0x3801, "DSC_1.NEF"), 3);
    auto raw = std::make_shared<DXICCameraFile>(info(4, 1, 0x3800, "x.dat"), 4);
    folder->addItem(lower);
    folder->addItem(upper);
    // Adding the same file twice keeps one entry, so two items remain.
    folder->addItem(upper);
    EXPECT_EQ(folder->contents().size(), 2);
    // The two names differ only in case: ".nef" is not raw but ".NEF" is, and format 0x3800 is raw
    // whatever its name.
    EXPECT_FALSE(lower->isRaw());
    EXPECT_TRUE(upper->isRaw());
    EXPECT_TRUE(raw->isRaw());
    EXPECT_EQ(upper->fileSystemPath(), "DCIM/DSC_1.NEF");
    EXPECT_EQ(upper->parentFolder(), folder.get());
    EXPECT_EQ(upper->orientation(), 1);
    EXPECT_EQ(upper->device(), nullptr);
    EXPECT_TRUE(upper->wasAddedAfterContentCatalogCompleted());

    lower->objectInfo()->setProtectionStatus(1);
    EXPECT_TRUE(lower->isLocked());
    // A compressed size of 0xFFFFFFFF comes back as 4294967295, not as a negative number.
    lower->objectInfo()->setObjectCompressedSize(0xFFFFFFFF);
    EXPECT_EQ(lower->fileSize(), 4294967295LL);

    folder->removeItem(lower.get());
    EXPECT_EQ(lower->compositeParent(), nullptr);
    EXPECT_EQ(folder->contents().size(), 1);
    folder->removeItem(raw.get()); // not a child: ignored
    EXPECT_EQ(folder->contents().size(), 1);
}

TEST(DXICCameraItem, ReadsPTPDateTimes) {
    struct Case {
        const char* text;
        QDateTime expected;
    };
    // Without a zone suffix the text is local time, converted to UTC, and ".5" adds 500 ms.
    // "+0130" means 14:15:37 at UTC+1:30, so 12:45:37 UTC, and "-05:00" with a colon gives
    // 19:15:37 UTC. The dashed form, month 13 and "-" are all invalid.
    const Case cases[] = {
        {"20240306T141537", QDateTime(QDate(2024, 3, 6), QTime(14, 15, 37), Qt::LocalTime).toUTC()},
        {"20240306T141537.5", QDateTime(QDate(2024, 3, 6), QTime(14, 15, 37, 500), Qt::LocalTime).toUTC()},
        {"20240306T141537Z", QDateTime(QDate(2024, 3, 6), QTime(14, 15, 37), QTimeZone::utc())},
        {"20240306T141537+0130", QDateTime(QDate(2024, 3, 6), QTime(12, 45, 37), QTimeZone::utc())},
        {"20240306T141537-05:00", QDateTime(QDate(2024, 3, 6), QTime(19, 15, 37), QTimeZone::utc())},
        {"2024-03-06 14:15:37 +0000", QDateTime()},
        {"20241306T141537", QDateTime()},
        {"-", QDateTime()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DXICCameraItem::dateFromPTPDateTime(c.text), c.expected);
    }
    auto i = info(1, 0, 0x3801);
    i->setCaptureDateString("20240306T141537Z");
    DXICCameraFile file(i, 1);
    // The capture date string becomes the creation date; no modification date is set here, so that
    // one is invalid.
    EXPECT_EQ(file.creationDate(), QDateTime(QDate(2024, 3, 6), QTime(14, 15, 37), QTimeZone::utc()));
    EXPECT_FALSE(file.modificationDate().isValid());
}

TEST(DXGeneralMotionJPEGFrame, FindsTheJPEGPicture) {
    // 384 filler bytes, a 10-byte JPEG header, then 100 bytes of picture data.
    QByteArray frame(384, 'h');
    frame.append(QByteArray::fromHex("FFD8FFE000104A464946"));
    frame.append(QByteArray(100, 'j'));
    auto located = DXGeneralMotionJPEGFrame::frameWithData(frame);
    ASSERT_TRUE(located);
    // The motion-JPEG header is everything before the JPEG header, and the frame data runs from
    // byte 384 to the end, 110 bytes.
    EXPECT_EQ(located->motionJPEGHeaderRange(), (DXGeneralMotionJPEGFrame::Range{0, 384}));
    EXPECT_EQ(located->jpegHeaderRange(), (DXGeneralMotionJPEGFrame::Range{384, 10}));
    EXPECT_EQ(located->frameJPEGData().size(), frame.size() - 384);

    DXGeneralMotionJPEGFrame atStart(frame.mid(384));
    EXPECT_EQ(atStart.motionJPEGHeaderRange().length, 0);

    // Without a JPEG header all 50 bytes count as motion-JPEG header, the JPEG data range is
    // NotFound and the frame data is null.
    DXGeneralMotionJPEGFrame none(QByteArray(50, 'x'));
    EXPECT_TRUE(none.frameJPEGData().isNull());
    EXPECT_EQ(none.motionJPEGHeaderRange(), (DXGeneralMotionJPEGFrame::Range{0, 50}));
    EXPECT_EQ(none.jpegDataRange().location, DXGeneralMotionJPEGFrame::NotFound);
    DXGeneralMotionJPEGFrame empty{QByteArray("")};
    EXPECT_EQ(empty.motionJPEGHeaderRange().location, DXGeneralMotionJPEGFrame::NotFound);
    EXPECT_FALSE(DXGeneralMotionJPEGFrame::frameWithData(QByteArray()));
}
