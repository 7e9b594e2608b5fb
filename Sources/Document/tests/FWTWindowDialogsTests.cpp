// The document window's small dialogs, driven programmatically on the offscreen platform:
// none of them runs a nested modal loop, so the tests press their buttons and read the
// effects (captures asked of the capture-source controller, the panel's visibility).
#include "DocumentTestSupport.h"

#include "FWTCaptureFrameCountPanel.h"
#include "FWTDocumentWindowPlaceholders.h"

using namespace fwdoc;

namespace {

// What the window asked of its capture sessions.
struct SessionRecord {
    int mode = -1;
    int type = -1;
    unsigned insertFrameCount = 0;
    bool started = false;
};

std::vector<SessionRecord>& sessions() {
    static std::vector<SessionRecord> records;
    return records;
}

class RecordingSession : public FWTCaptureSessionInterface {
public:
    void setCaptureMode(int mode) override { record.mode = mode; }
    void setCaptureType(int type) override { record.type = type; }
    void setInsertFrameCount(unsigned count) override { record.insertFrameCount = count; }
    void startSession() override {
        record.started = true;
        sessions().push_back(record);
    }
    SessionRecord record;
};

class RecordingCaptureSourceController : public FWTPlaceholderCaptureSourceController {
public:
    FWTCaptureSessionInterface* createManualSessionWithCurrentSettings() override {
        m_sessions.push_back(std::make_unique<RecordingSession>());
        return m_sessions.back().get();
    }
    std::vector<std::unique_ptr<RecordingSession>> m_sessions;
};

class WindowDialogs : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        sessions().clear();
        FWTDocumentWindowParts::shared().captureSourceController = [](FWTMovieDocumentWindowController*) {
            return std::unique_ptr<FWTCaptureSourceControllerInterface>(std::make_unique<RecordingCaptureSourceController>());
        };
    }

    FWTMovieDocumentWindowController* openWindow(const QString& name) {
        FWTMovieDocument* document = newProject(folder + QLatin1Char('/') + name);
        EXPECT_NE(document, nullptr);
        return document ? document->windowController() : nullptr;
    }
};

} // namespace

TEST(CaptureFrameCountPanel, ReadsTheFieldAsATextFieldsIntegerValue) {
    const struct {
        const char* text;
        long long value;
    } rows[] = {
        {"12", 12}, {"  7 frames", 7}, {"+3", 3}, {"-4", -4}, {"0", 0},
        {"", 0}, {"abc", 0}, {"4.9", 4}, {"99999999999999999999", 1LL << 40},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(FWTCaptureFrameCountPanel::integerValue(QString::fromUtf8(row.text)), row.value) << row.text;
    }
    EXPECT_EQ(FWTCaptureFrameCountPanel::centredFrame(QRect(100, 50, 800, 600), QSize(200, 100)),
              QRect(400, 300, 200, 100));
}

TEST_F(WindowDialogs, FrameCountPanelCapturesOnlyAPositiveCount) {
    FWTMovieDocumentWindowController* wc = openWindow(QStringLiteral("framecount.mov"));
    ASSERT_NE(wc, nullptr);
    EXPECT_EQ(wc->captureFrameCountPanel(), nullptr);

    // Reached through the action chain, as the menu item and the keypad's "*" reach it.
    ASSERT_TRUE(platform::ActionChain::invoke(wc, QStringLiteral("showCaptureFrameCountPanel:"), QVariant()));
    FWTCaptureFrameCountPanel* panel = wc->captureFrameCountPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->parentWidget(), wc->window());
    // Centred over the window.
    const QRect window = wc->window()->frameGeometry();
    const QRect frame = panel->frameGeometry();
    EXPECT_LE(std::abs(frame.center().x() - window.center().x()), 1);
    EXPECT_LE(std::abs(frame.center().y() - window.center().y()), 1);
    EXPECT_TRUE(panel->grab().save(platform::testing::artifactsDir(QStringLiteral("DocumentDialogs")) +
                                   QStringLiteral("/capture-frame-count-panel.png")));

    // 0, a negative number and text without digits keep the panel open and capture nothing.
    for (const char* text : {"0", "-3", "many"}) {
        panel->captureFrameCountTextField()->setText(QString::fromLatin1(text));
        panel->okButton()->click();
        EXPECT_TRUE(panel->isVisible()) << text;
        EXPECT_TRUE(sessions().empty()) << text;
    }

    // A positive count closes the panel and captures that many frames in one manual session.
    panel->captureFrameCountTextField()->setText(QStringLiteral("5"));
    panel->okButton()->click();
    EXPECT_FALSE(panel->isVisible());
    ASSERT_EQ(sessions().size(), 1u);
    EXPECT_EQ(sessions()[0].mode, 0);
    EXPECT_EQ(sessions()[0].insertFrameCount, 5u);
    EXPECT_TRUE(sessions()[0].started);

    // Shown again it is the same panel; Return in the field confirms; Cancel captures nothing.
    wc->showCaptureFrameCountPanel(nullptr);
    EXPECT_EQ(wc->captureFrameCountPanel(), panel);
    EXPECT_TRUE(panel->isVisible());
    panel->captureFrameCountTextField()->setText(QStringLiteral("2"));
    emit panel->captureFrameCountTextField()->returnPressed();
    EXPECT_FALSE(panel->isVisible());
    ASSERT_EQ(sessions().size(), 2u);
    EXPECT_EQ(sessions()[1].insertFrameCount, 2u);

    wc->showCaptureFrameCountPanel(nullptr);
    panel->captureFrameCountTextField()->setText(QStringLiteral("9"));
    panel->cancelButton()->click();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(sessions().size(), 2u);
}
