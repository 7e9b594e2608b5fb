/*
 * Checks the capture error factory. Each code maps to a fixed description, recovery suggestion and
 * critical flag, all within the capture error domain. Codes without text of their own fall back to
 * the default description. An underlying error is placed in userInfo only when one is passed. The
 * description lookup must return whole texts even when it is first called from several threads at
 * once.
 */
#include "FWTCaptureSourceError.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

const char* const S1 = "Please contact Draxo Software Support and describe what led to this error.";
const char* const S2 = "Please choose a different device in the Recording sidebar.";
const char* const S3 =
    "Please check your device and it's connection to your Mac. If this doesn't help, try with a different one.";
const char* const kDefault = "Framewright was unable to capture an image with this device.";
const char* const kInternal = "You cannot capture images, because an internal inconsistency occurred.";

// Several codes share one description but differ in their suggestion. Any code outside the known
// set, such as 12345, gets the default pair and counts as critical. 1003 is the only non-critical
// row.
TEST(FWTCaptureSourceError, CodesTable) {
    const struct {
        int code;
        const char* description;
        const char* suggestion;
        bool critical;
    } cases[] = {
        {1000, kInternal, S1, true},
        {1001, kInternal, S1, true},
        {1002, kInternal, S3, true}, // same text as 1000, other suggestion
        {1003, "There is no need to capture a preview image, because this device supports live video previewing.", S1,
         false},
        {1004, "You have not selected a device for capturing.", S2, true},
        {1008, "Capturing an image failed because the operation timed out.", S3, true},
        {8005, "Recording failed because the device is already recording.", S2, true},
        {8010, "Live Recording failed due to an unknown error.", S1, true},
        {8016, kDefault, S3, true}, // no text of its own
        {9005, kDefault, S3, true},
        {9300, "The image you tried to import is in an unsupported format.",
         "Please convert the image file into a different file format.", true},
        {12345, kDefault, S3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const platform::Error error = FWTCaptureSourceError::captureErrorWithCode(c.code);
        EXPECT_EQ(error.domain(), "FWTCaptureSourceError");
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.localizedDescription(), QString::fromUtf8(c.description));
        EXPECT_EQ(error.localizedRecoverySuggestion(), QString::fromUtf8(c.suggestion));
        EXPECT_EQ(error.userInfo().value("FWTCaptureSourceErrorIsCritical").toBool(), c.critical);
        // The critical flag is checked twice: once in userInfo and once through isCritical, and
        // the two must agree.
        EXPECT_EQ(FWTCaptureSourceError::isCritical(error), c.critical);
        // With no underlying error argument, the key must be absent rather than holding an empty
        // error.
        EXPECT_FALSE(error.userInfo().contains(platform::UnderlyingErrorKey));
    }
}

TEST(FWTCaptureSourceError, UnderlyingErrorTravelsAlong) {
    const platform::Error link(QStringLiteral("OcuportError"), 3);
    const platform::Error error = FWTCaptureSourceError::captureErrorWithCode(1008, link);
    ASSERT_TRUE(error.userInfo().contains(platform::UnderlyingErrorKey));
    // The linked error is read back from userInfo and must compare equal to the one passed in.
    EXPECT_EQ(error.userInfo().value(platform::UnderlyingErrorKey).value<platform::Error>(), link);
}

// Eight threads race to make the first lookup of 1004, and every result must be the whole
// description.
TEST(FWTCaptureSourceError, FirstUseFromManyThreadsSeesWholeTexts) {
    std::vector<std::thread> threads;
    std::vector<QString> texts(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { texts[i] = FWTCaptureSourceError::captureErrorDescriptionWithCode(1004); });
    // All threads are joined before any text is read, so none is still writing.
    for (auto& t : threads)
        t.join();
    for (const QString& text : texts)
        EXPECT_EQ(text, "You have not selected a device for capturing.");
}

} // namespace
