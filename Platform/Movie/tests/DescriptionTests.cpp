// Sample descriptions, time-code counting and user data: the bytes the file stores.
#include "AtomWriter.h"
#include "ImageDescription.h"
#include "SoundDescription.h"
#include "TimeCodeDefinition.h"
#include "TimeCodeDescription.h"
#include "UserData.h"

#include <gtest/gtest.h>

using namespace moviekit;

// Builds a 640×480 raw ARGB description with a 1092:1000 pixel aspect, checks the stored entry
// field by field, then reads it back and expects an equal description.
TEST(ImageDescription, RawARGBIsThe86ByteLayoutWithRowBytesAndAspect) {
    ImageDescription d = ImageDescription::rawARGB(640, 480);
    // A fresh description has no aspect set and reports square pixels.
    EXPECT_DOUBLE_EQ(d.pixelAspectRatio(), 1.0);
    d.setPixelAspectRatio(1092, 1000);
    const QByteArray entry = d.toSampleDescription().entryBytes();
    // The 86-byte fixed part plus the 12- and 16-byte extensions makes 114 bytes.
    ASSERT_EQ(entry.size(), 86 + 12 + 16);
    const QByteArray expectedHead = QByteArray::fromHex("00000072"     // size
                                                        "72617720"     // 'raw '
                                                        "000000000000" // reserved
                                                        "0001"         // data reference
                                                        "0002"
                                                        "0000"     // version 2, revision 0
                                                        "00000000" // vendor
                                                        "00000000" // temporal quality
                                                        "00000400" // spatial quality 1024
                                                        "0280"
                                                        "01e0" // 640 × 480
                                                        "00480000"
                                                        "00480000" // 72 dpi
                                                        "0012c000" // data size 640 × 480 × 4
                                                        "0001");   // frame count
    // The head covers the first 50 bytes; the 32 bytes from there up to offset 82 are not
    // compared.
    EXPECT_EQ(entry.left(expectedHead.size()), expectedHead);
    // These four bytes close the 86-byte fixed part, just before the extensions start.
    EXPECT_EQ(entry.mid(82, 4), QByteArray::fromHex("0020ffff")); // depth 32, colour table -1
    // The two extensions in their stored order, each a 4-byte size counting itself, a
    // four-character type, then its value.
    EXPECT_EQ(entry.mid(86), QByteArray::fromHex("0000000c726f776200000a00"
                                                 "00000010706173700000044400000"
                                                 "3e8"));
    // A description rebuilt from the stored form must compare equal, aspect extension included.
    const auto back = ImageDescription::fromSampleDescription(d.toSampleDescription());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, d);
    EXPECT_NEAR(back->pixelAspectRatio(), 1.092, 1e-12);
    // Row bytes are 640 × 4 = 2560 for 32-bit pixels.
    EXPECT_EQ(back->rowBytes(), 2560u);
}

// A zero in either part of the aspect falls back to 1.0 instead of giving 0 or dividing by zero.
TEST(ImageDescription, AspectRatioEdgeCasesAndDamagedBodies) {
    ImageDescription d = ImageDescription::rawARGB(4, 4);
    d.setPixelAspectRatio(40, 33);
    EXPECT_DOUBLE_EQ(d.pixelAspectRatio(), 40.0 / 33.0);
    d.setPixelAspectRatio(0, 33);
    EXPECT_DOUBLE_EQ(d.pixelAspectRatio(), 1.0);
    d.setPixelAspectRatio(40, 0);
    EXPECT_DOUBLE_EQ(d.pixelAspectRatio(), 1.0);
    // Too short, and an extension whose size runs past the end.
    EXPECT_FALSE(ImageDescription::fromSampleDescription(SampleDescription(fourCC("raw "), QByteArray(20, '\0'))));
    QByteArray body = ImageDescription::rawARGB(4, 4).toSampleDescription().body();
    // The appended extension header states a size larger than the bytes that follow it, so the
    // reader must reject the body.
    body.append(QByteArray::fromHex("000000ff7061737000"));
    EXPECT_FALSE(ImageDescription::fromSampleDescription(SampleDescription(fourCC("raw "), body)));
}

// One description per layout: version 0 as built, version 1 with the four packet fields, version 2
// with a rate 16.16 cannot hold and an extension.
TEST(SoundDescription, EveryVersionRoundTrips) {
    SoundDescription v0 = SoundDescription::pcm16LittleEndian(2, 44100);
    SoundDescription v1 = v0;
    v1.version = 1;
    v1.format = fourCC("ima4");
    v1.compressionID = -2;
    v1.samplesPerPacket = 64;
    v1.bytesPerPacket = 34;
    v1.bytesPerFrame = 68;
    v1.bytesPerSample = 2;
    SoundDescription v2 = v0;
    v2.version = 2;
    v2.format = fourCC("lpcm");
    v2.compressionID = -2; // what that layout always stores
    v2.channels = 6;
    v2.sampleRate = 96000.0; // above what 16.16 can hold
    v2.bitsPerChannel = 24;
    v2.formatSpecificFlags = 0xc;
    v2.constBytesPerAudioPacket = 18;
    v2.constFramesPerAudioPacket = 1;
    v2.extensions.push_back({fourCC("chan"), QByteArray(12, '\1')});
    // Expected entry sizes: 36 for version 0; 52 for version 1, 16 more for the packet fields; 72
    // + 20 for version 2, the extension's 12 value bytes plus its 8-byte header.
    const std::pair<SoundDescription, int> cases[] = {{v0, 36}, {v1, 52}, {v2, 72 + 20}};
    for (const auto& [d, size] : cases) {
        const SampleDescription stored = d.toSampleDescription();
        // Streaming the version names the failing case.
        EXPECT_EQ(stored.entrySize(), size) << d.version;
        const auto back = SoundDescription::fromSampleDescription(stored);
        ASSERT_TRUE(back.has_value()) << d.version;
        EXPECT_EQ(*back, d) << d.version;
    }
    // Version 0 derives 2 channels × 2 bytes = 4; version 1 reports its bytesPerFrame of 68;
    // version 2 its constBytesPerAudioPacket of 18.
    EXPECT_EQ(v0.bytesPerAudioFrame(), 4u);
    EXPECT_EQ(v1.bytesPerAudioFrame(), 68u);
    EXPECT_EQ(v2.bytesPerAudioFrame(), 18u);
    QByteArray badVersion = v0.toSampleDescription().body();
    // No layout has version 7, so reading this body must fail.
    badVersion[1] = 7;
    EXPECT_FALSE(SoundDescription::fromSampleDescription(SampleDescription(fourCC("sowt"), badVersion)));
}

// Only 30000/1001, 2997/100 and 60000/1001 get the drop-frame flag; numberOfFrames is the whole
// count of frames in a second, 30 for 29.97 and 60 for 59.94.
TEST(TimeCodeDefinition, DropFrameOnlyAtTheNTSCRates) {
    struct Case {
        TimeScale scale;
        TimeValue duration;
        uint32_t flags;
        int frames;
    };
    const Case cases[] = {
        {1200, 100, TimeCodeDefinition::TwentyFourHourMax, 12},
        {2500, 100, TimeCodeDefinition::TwentyFourHourMax, 25},
        {3000, 100, TimeCodeDefinition::TwentyFourHourMax, 30},
        {30000, 1001, TimeCodeDefinition::TwentyFourHourMax | TimeCodeDefinition::DropFrame, 30},
        {2997, 100, TimeCodeDefinition::TwentyFourHourMax | TimeCodeDefinition::DropFrame, 30},
        {60000, 1001, TimeCodeDefinition::TwentyFourHourMax | TimeCodeDefinition::DropFrame, 60},
        {6000, 100, TimeCodeDefinition::TwentyFourHourMax, 60},
    };
    for (const Case& c : cases) {
        const TimeCodeDefinition d = TimeCodeDefinition::forRate(c.scale, c.duration);
        EXPECT_EQ(d.flags, c.flags) << c.scale << "/" << c.duration;
        EXPECT_EQ(d.numberOfFrames, c.frames) << c.scale << "/" << c.duration;
        EXPECT_EQ(d.timeScale, c.scale);
        EXPECT_EQ(d.frameDuration, c.duration);
    }
}

TEST(TimeCodeDefinition, CountsFramesWithAndWithoutDropFrame) {
    const TimeCodeDefinition at25 = TimeCodeDefinition::forRate(2500, 100);
    // At 25 frames a second an hour is 3600 × 25 = 90000 frames.
    EXPECT_EQ(at25.frameNumber({1, 0, 0, 0}), 90000);
    // 1530 frames are 61 seconds and 5 frames: 0:01:01:05.
    EXPECT_EQ(at25.record(1530), (TimeCodeRecord{0, 1, 1, 5}));
    // A count of a full day plus 3 frames wraps back to frame 3.
    EXPECT_EQ(at25.record(24 * 3600 * 25 + 3), (TimeCodeRecord{0, 0, 0, 3})); // 24-hour maximum
    // The fifth field marks a negative time code: one second below zero is −25 frames.
    EXPECT_EQ(at25.frameNumber({0, 0, 1, 0, true}), -25);
    // A minute counts 1800 numbers, 2 of them dropped, so frame 1800 is 0:01:00:02; ten minutes
    // hold 10 × 1800 − 9 × 2 = 17982 frames and an hour 6 × 17982 = 107892.
    const TimeCodeDefinition ntsc = TimeCodeDefinition::forRate(30000, 1001);
    // Frame numbers 00 and 01 are skipped at every minute but each tenth.
    EXPECT_EQ(ntsc.record(1800), (TimeCodeRecord{0, 1, 0, 2}));
    EXPECT_EQ(ntsc.frameNumber({0, 1, 0, 2}), 1800);
    EXPECT_EQ(ntsc.record(17982), (TimeCodeRecord{0, 10, 0, 0}));
    EXPECT_EQ(ntsc.frameNumber({1, 0, 0, 0}), 107892);
    // Counts on both sides of a dropped minute and of each ten-minute mark must survive record()
    // and frameNumber() unchanged.
    for (int64_t f : {0, 1, 1799, 1800, 1801, 17981, 17982, 107891, 107892, 500000}) {
        EXPECT_EQ(ntsc.frameNumber(ntsc.record(f)), f) << f;
    }
}

TEST(TimeCodeDescription, StoresTheDefinitionAndAnEmptyName) {
    // 1200/100 gives 12 frames a second and no drop frame.
    const TimeCodeDescription d = TimeCodeDescription::withEmptyName(TimeCodeDefinition::forRate(1200, 100));
    const QByteArray entry = d.toSampleDescription().entryBytes();
    // The definition's fields follow the 8-byte entry head, and a 12-byte name atom holding no
    // text closes the entry.
    EXPECT_EQ(entry, QByteArray::fromHex("0000002e746d636400000000000000010000000000000002000004b0000000640c00"
                                         "0000000c6e616d6500000000"));
    const auto back = TimeCodeDescription::fromSampleDescription(d.toSampleDescription());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, d);
    // Any flags are read as stored, drop frame at 25 included.
    QByteArray body = d.toSampleDescription().body();
    // Puts 3 in the last flags byte, a value forRate never gives at this rate; the reader keeps it
    // instead of deriving flags from the rate.
    body[7] = 3;
    EXPECT_EQ(TimeCodeDescription::fromSampleDescription(SampleDescription(fourCC("tmcd"), body))->definition.flags,
              3u);
}

// Items are counted per type and indexed from 1 within it; index 0 and indexes past the count are
// not found.
TEST(UserData, ItemsByTypeAndIndex) {
    UserData data;
    EXPECT_FALSE(data.isModified());
    data.addItem(fourCC("DXaa"), "one");
    data.addItem(0xA9737772, "Draxo Framewright"); // '©swr'
    data.addItem(fourCC("DXaa"), "two");
    EXPECT_TRUE(data.isModified());
    EXPECT_EQ(data.count(fourCC("DXaa")), 2);
    QByteArray item;
    EXPECT_EQ(data.item(fourCC("DXaa"), 2, &item), Result::NoError);
    EXPECT_EQ(item, "two");
    EXPECT_EQ(data.item(fourCC("DXaa"), 3, &item), Result::UserDataItemNotFound);
    EXPECT_EQ(data.item(fourCC("DXaa"), 0, &item), Result::UserDataItemNotFound);
    EXPECT_EQ(data.setItem(fourCC("DXaa"), 1, "uno"), Result::NoError);
    EXPECT_EQ(data.setItem(fourCC("DXaa"), 3, "tres"), Result::NoError); // count + 1 adds
    // With 3 items, 5 is past count + 1, so nothing is added.
    EXPECT_EQ(data.setItem(fourCC("DXaa"), 5, "cinco"), Result::UserDataItemNotFound);
    // Removing item 2 moves the later ones down: index 2 is now "tres".
    EXPECT_EQ(data.removeItem(fourCC("DXaa"), 2), Result::NoError);
    data.item(fourCC("DXaa"), 2, &item);
    EXPECT_EQ(item, "tres");
    // The stored form: one atom per item, in order, bytes untouched.
    AtomWriter w;
    data.write(w);
    // Each atom's size counts its 8-byte header: 8 + 3 = 11 for "uno", 8 + 17 = 25 for the name, 8
    // + 4 = 12 for "tres"; items keep their order of adding across types.
    EXPECT_EQ(w.data(), QByteArray::fromHex("0000000b") + "DXaauno" + QByteArray::fromHex("00000019a9737772")
                            + "Draxo Framewright" + QByteArray::fromHex("0000000c") + "DXaatres");
    QByteArray text;
    uint16_t region = 1;
    // Region starts at 1 so the test sees readTextItem overwrite it with the stored 0.
    ASSERT_TRUE(UserData::readTextItem(UserData::textItem("abc", 0), &text, &region));
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(region, 0);
    // A five-byte item whose length field claims more text than follows is refused.
    EXPECT_FALSE(UserData::readTextItem(QByteArray::fromHex("0009000061"), &text, &region));
}
