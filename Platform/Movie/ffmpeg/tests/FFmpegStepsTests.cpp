/*
 * Checks the shared FFmpeg steps: options become a dictionary that moves with its contents, a
 * scaler refuses an unknown format and reorders RGBA to ARGB, and error numbers get FFmpeg's text.
 */
#include "FFmpegSteps.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

using namespace platform::ffmpeg;

TEST(FFmpegSteps, OptionsBecomeADictionaryThatFFmpegConsumes) {
    // Non-text values go in as their text, so the integer 23 is stored as "23".
    Dictionary options = toDictionary({{"preset", "veryfast"}, {"crf", 23}});
    EXPECT_EQ(options.count(), 2);
    const AVDictionaryEntry* crf = av_dict_get(*options.address(), "crf", nullptr, 0);
    ASSERT_TRUE(crf);
    EXPECT_STREQ(crf->value, "23");
    Dictionary moved = std::move(options);
    EXPECT_EQ(moved.count(), 2);
    // The moved-from dictionary is left empty, so both destructors can run without freeing it
    // twice.
    EXPECT_EQ(options.count(), 0);
}

TEST(FFmpegSteps, ScalerConvertsOrIsRefused) {
    EXPECT_FALSE(makeScaler(16, 16, AV_PIX_FMT_NONE, 16, 16, AV_PIX_FMT_ARGB, SWS_BICUBIC)) << "an unknown format";
    ScalePtr scaler = makeScaler(4, 2, AV_PIX_FMT_RGBA, 4, 2, AV_PIX_FMT_ARGB, SWS_POINT);
    ASSERT_TRUE(scaler);
    FramePtr in = makeFrame();
    FramePtr out = makeFrame();
    in->width = out->width = 4;
    in->height = out->height = 2;
    in->format = AV_PIX_FMT_RGBA;
    out->format = AV_PIX_FMT_ARGB;
    ASSERT_GE(av_frame_get_buffer(in.get(), 0), 0);
    ASSERT_GE(av_frame_get_buffer(out.get(), 0), 0);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            uint8_t* p = in->data[0] + y * in->linesize[0] + 4 * x;
            p[0] = 10; // R
            p[1] = 20; // G
            p[2] = 30; // B
            p[3] = 255;
        }
    }
    ASSERT_GE(sws_scale_frame(scaler.get(), out.get(), in.get()), 0);
    // This is the second pixel of the second row; point sampling at the same size keeps every
    // pixel, so only the channel order changes, alpha first.
    const uint8_t* q = out->data[0] + out->linesize[0] + 4;
    EXPECT_EQ(q[0], 255);
    EXPECT_EQ(q[1], 10);
    EXPECT_EQ(q[2], 20);
    EXPECT_EQ(q[3], 30);
}

TEST(FFmpegSteps, ErrorNumbersHaveFFmpegsText) {
    EXPECT_FALSE(errorText(AVERROR(EINVAL)).isEmpty());
    EXPECT_NE(errorText(AVERROR_EOF), errorText(AVERROR(EINVAL)));
}
