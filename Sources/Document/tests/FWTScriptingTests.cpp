// The document's scripting commands (through the scripting service, without a bus) and the
// exchange folder the program wires up.
#include "DocumentTestSupport.h"

#include "FWTCaptureTrack.h"
#include "FWTDocumentWindowPlaceholders.h"
#include "FWTEditingErrors.h"
#include "FWTUserDefaultsController.h"
#include "OffscreenPlatform.h"
#include "ScriptingService.h"

#include <QFile>

using namespace fwdoc;

namespace {

// Stands in for the timelapse panel; it keeps the running state and the interval, and records the
// sender of each start and stop so tests can see which object the scripting commands passed.
class FakeTimelapse : public FWTPlaceholderTimelapseController {
public:
    bool isTimeLapseRunning() const override { return running; }
    double timeLapseIntervalInSeconds() const override { return interval; }
    void setTimeLapseIntervalInSeconds(double seconds) override { interval = seconds; }
    void startTimeLapse(QObject* sender) override {
        running = true;
        senders << sender;
    }
    void stopTimeLapse(QObject* sender) override {
        running = false;
        senders << sender;
    }
    bool running = false;
    double interval = 1.0;
    QList<QObject*> senders;
};

class FakeTransport : public FWTPlaceholderPlayHeadController {
public:
    // Records each sender instead of capturing a frame.
    void captureButtonPressed(QObject* sender) override { captures << sender; }
    QList<QObject*> captures;
};

// SetUp replaces the window-part factories before any document is made, so every new window gets
// fakes; the window controller owns them through the returned unique_ptr, and the fixture keeps
// raw pointers to the latest ones.
class Scripting : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        FWTDocumentWindowParts& parts = FWTDocumentWindowParts::shared();
        parts.timelapseController = [this](FWTMovieDocumentWindowController* wc, QWidget* view) {
            auto panel = std::make_unique<FakeTimelapse>();
            // The raw pointer is taken before ownership moves into the returned pointer.
            timelapse = panel.get();
            panel->initWithWindowController(wc, view);
            return std::unique_ptr<FWTTimelapseControllerInterface>(std::move(panel));
        };
        parts.playHeadController = [this](FWTMovieDocumentWindowController*) {
            auto made = std::make_unique<FakeTransport>();
            transport = made.get();
            return std::unique_ptr<FWTPlayHeadControllerInterface>(std::move(made));
        };
    }
    // Sends a command by name through the shared scripting service; the reply carries success, an
    // error number and the results.
    platform::ScriptingService::Reply perform(const char* command, QVariantList arguments = {}) {
        return platform::ScriptingService::shared().perform(QString::fromLatin1(command), arguments);
    }
    FakeTimelapse* timelapse = nullptr;
    FakeTransport* transport = nullptr;
};

TEST_F(Scripting, CommandsReachTheNamedDocumentsWindow) {
    // The same error number comes back below for a name that no open document matches.
    EXPECT_EQ(perform("Capture").errorNumber, -1728) << "no document open";
    FWTMovieDocument* document = newProject(folder + "/Scripted.mov");
    ASSERT_NE(document, nullptr);

    // The first argument names the document, either by its display name or, as further down, by
    // its file path; the document is what reaches the transport as sender.
    EXPECT_TRUE(perform("Capture", {QStringLiteral("Scripted")}).isSuccess());
    EXPECT_EQ(transport->captures, QList<QObject*>{document});
    // With no argument, the command goes to the open document.
    EXPECT_TRUE(perform("Capture").isSuccess()) << "no name: the open document";
    EXPECT_EQ(perform("Capture", {QStringLiteral("Somebody Else")}).errorNumber, -1728);

    EXPECT_TRUE(perform("StartTimeLapse", {QStringLiteral("Scripted")}).isSuccess());
    EXPECT_EQ(perform("IsTimeLapseRecording", {QStringLiteral("Scripted")}).results, QVariantList{true});
    EXPECT_TRUE(perform("StopTimeLapse", {document->fileUrl().toLocalFile()}).isSuccess());
    EXPECT_EQ(perform("IsTimeLapseRecording").results, QVariantList{false});
    // Start and stop each passed the document as sender.
    EXPECT_EQ(timelapse->senders, (QList<QObject*>{document, document}));

    // An empty name means the open document; the second argument is the interval in seconds.
    EXPECT_TRUE(perform("SetTimeLapseInterval", {QString(), 2.5}).isSuccess());
    EXPECT_EQ(perform("TimeLapseInterval").results, QVariantList{2.5});
    // A negative value, zero, a non-number and a null value are each refused with the same error
    // number.
    for (const QVariant& bad : {QVariant(-1.0), QVariant(0.0), QVariant(QStringLiteral("soon")), QVariant()}) {
        EXPECT_EQ(perform("SetTimeLapseInterval", {QString(), bad}).errorNumber, -1703) << bad.toString().toStdString();
    }
    EXPECT_EQ(timelapse->interval, 2.5) << "a refused value changes nothing";
}

TEST(DocumentExchangeFolder, AMissingFolderGivesTheCaptureTrackNoneAndMessagesStillNameIt) {
    const QString caches = platform::testing::artifactsDir(QStringLiteral("Document")) + "/caches";
    QDir(caches).removeRecursively();
    QDir().mkpath(caches);
    // Saves the caller's cache location so that it can be restored once the test ends.
    const QByteArray old = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(caches));
    // Computes the exchange folder under the cache directory the variable now points at.
    FWTMovieDocument::installExchangeFolder();
    const QString expected = caches + "/" + FWTExchangeFolderName;
    EXPECT_EQ(FWTCaptureTrack::exchangeFolder(), expected);

    // A file where the folder belongs: no folder to write into.
    QDir(expected).removeRecursively();
    QFile blocker(expected);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // With a plain file in its place, the capture track reports no folder.
    EXPECT_TRUE(FWTCaptureTrack::exchangeFolder().isEmpty());
    const platform::Error error = FWTEditingErrors::editingErrorWithCode(1011);
    // The recovery suggestion for error 1011 still names the intended path, even though the folder
    // cannot be used.
    EXPECT_TRUE(error.localizedRecoverySuggestion().contains(expected))
        << error.localizedRecoverySuggestion().toStdString();
    qputenv("XDG_CACHE_HOME", old);
}

} // namespace

namespace {

class CountingImporter : public FWTImportControllerInterface {
public:
    // Completes every import at once and records each setSupressImportErrors value in call order.
    void importFiles(const QStringList&, std::function<void(bool)> completion) override { completion(true); }
    void setSupressImportErrors(bool suppress) override { suppressions << suppress; }
    QList<bool> suppressions;
};

TEST_F(Scripting, TheImporterIsMadeOnceAndQuietDuringATimeLapse) {
    int made = 0;
    CountingImporter* importer = nullptr;
    FWTDocumentWindowParts::shared().importController = [&](FWTMovie*, QWidget*) {
        ++made;
        auto created = std::make_unique<CountingImporter>();
        importer = created.get();
        return std::unique_ptr<FWTImportControllerInterface>(std::move(created));
    };
    FWTMovieDocument* document = newProject(folder + "/Import.mov");
    ASSERT_NE(document, nullptr);
    FWTMovieDocumentWindowController* wc = document->windowController();
    // The first request creates the importer; errors are not suppressed because no time-lapse is
    // running.
    FWTImportControllerInterface* first = wc->importController();
    timelapse->running = true;
    // The second request reuses the same importer but applies the time-lapse state again, now
    // suppressing errors.
    FWTImportControllerInterface* second = wc->importController();
    EXPECT_EQ(first, second);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(importer->suppressions, (QList<bool>{false, true}));
}

TEST_F(Scripting, ObservationsAreRemovedOnceHoweverOftenTheyAreUnbound) {
    FWTMovieDocument* document = newProject(folder + "/Unbind.mov");
    ASSERT_NE(document, nullptr);
    FWTMovieDocumentWindowController* wc = document->windowController();
    EXPECT_TRUE(wc->areValuesBound());
    wc->unbindValues();
    // A second unbind removes nothing more; bindValues sets the observations up again.
    wc->unbindValues();
    EXPECT_FALSE(wc->areValuesBound());
    wc->bindValues();
    EXPECT_TRUE(wc->areValuesBound());
}

} // namespace
