// A session's error is shown as the platform's alert on the document window, asynchronously:
// the session has ended and left the queue before the alert is answered, so nothing runs
// inside a nested event loop while it is still active.
#include "FWTCaptureTestSupport.h"

#include "Alert.h"

namespace {

using namespace capturetest;

TEST(FWTCaptureErrorAlert, ShownAfterTheSessionHasLeftTheQueue) {
    FWTCaptureServices::resetForTesting();
    FWTCaptureServices::shared().playSound = [](const QString&) {};
    platform::UserDefaults::standardUserDefaults().setInteger(0, FWTDiskSpaceRemainingForCapturingKey);
    QStringList shown;
    Window window(64, 48, 12, "alert.mov");
    platform::Alert::setResponder([&](platform::Alert& alert) {
        shown << alert.messageText();
        return platform::Alert::FirstButtonReturn;
    });
    window.selectScripted();
    window.scripted()->refusal = FWTCaptureSourceError::captureErrorWithCode(1004);
    window.controller->captureButtonPressed(nullptr);
    EXPECT_TRUE(shown.isEmpty()); // not within the call
    EXPECT_FALSE(window.controller->isCaptureSessionRunning());
    // The next capture is free to run at once.
    window.scripted()->refusal = {};
    window.controller->captureButtonPressed(nullptr);
    ASSERT_TRUE(platform::testing::spinUntil([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown, QStringList{"You have not selected a device for capturing."});
    Window::settle();
    EXPECT_EQ(window.movie.frameCount(), 1u);
    platform::Alert::setResponder({});
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(FWTDiskSpaceRemainingForCapturingKey);
    FWTCaptureServices::resetForTesting();
}

} // namespace
