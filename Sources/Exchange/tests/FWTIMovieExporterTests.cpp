// The iMovie hand-off behind a scripted application launcher: the drop box from iMovie's
// preferences, the export into it, launch or the reopen question, and the termination poll.
#include "ExchangeTestSupport.h"
#include "FWTIMovieExporter.h"
#include "FWTMovieTestSupport.h"

#include "DXProgressController.h"

#include "Alert.h"
#include "Dispatch.h"
#include "StandardPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <optional>

using namespace exchangetest;

namespace {

// iMovie as the test says: running or not, quitting after some polls, launches recorded.
class ScriptedLauncher : public FWTApplicationLauncher {
public:
    // Reports process 7 only while running, and only for the iMovie identifier; any other id sees
    // no process.
    std::vector<int> runningApplications(const QString& id) override {
        return running && id == FWTIMovieBundleIdentifier ? std::vector<int>{7} : std::vector<int>{};
    }
    // Counts terminate requests and always reports success.
    bool terminate(int) override { return ++terminations, true; }
    // Each poll is counted, and the process reads as gone from poll number quitsOnPoll onward.
    bool isTerminated(int) override { return ++polls >= quitsOnPoll; }
    // The name: and id: prefixes let tests tell which of the two launch calls was used.
    bool launchApplication(const QString& name) override { return launches << "name:" + name, true; }
    bool launchApplicationWithBundleIdentifier(const QString& id) override { return launches << "id:" + id, true; }

    bool running = false;
    int quitsOnPoll = 1;
    int terminations = 0;
    int polls = 0;
    QStringList launches;
};

class IMovie : public ::testing::Test {
protected:
    void SetUp() override {
        // The launcher and the alert responder are both process-wide, so TearDown clears them for
        // later tests.
        FWTApplicationLauncher::setSharedForTesting(&launcher);
        // Every alert is recorded by identifier and answered with answer, which a test may change
        // before exporting.
        platform::Alert::setResponder([this](platform::Alert& alert) {
            alerts << alert.identifier();
            return answer;
        });
        ASSERT_EQ(doc.movie.createQTMovieWithSettings(fwtest::preset(32, 24, 12), artifacts() + "/Dance.mov", false),
                  0);
        for (int n = 1; n <= 5; ++n)
            ASSERT_EQ(doc.capture(n), 0);
        first = artifacts() + "/DropBoxA";
        last = artifacts() + "/DropBoxB";
        // Both drop boxes start absent, so a test can tell which one an export created.
        QDir(first).removeRecursively();
        QDir(last).removeRecursively();
        writePreferences({first, last});
    }
    void TearDown() override {
        FWTApplicationLauncher::setSharedForTesting(nullptr);
        platform::Alert::setResponder({});
        QFile::remove(preferencesFile());
        DXProgressController::resetSharedControllerForTesting();
    }
    static QString preferencesFile() {
        return platform::StandardPaths::mapHomePath(QStringLiteral("~/Library/Preferences/com.apple.iApps.plist"));
    }
    // iMovie's shared preferences, written as XML by hand (not by our writer).
    static void writePreferences(const QStringList& folders) {
        QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                     "<key>iMovie</key><dict><key>iMovieDropBoxLocations</key><array>");
        for (const QString& f : folders)
            xml += "<string>" + f.toHtmlEscaped() + "</string>";
        xml += "</array></dict></dict></plist>\n";
        // Creates the preferences folder in case the home directory has none.
        QDir().mkpath(QFileInfo(preferencesFile()).path());
        writeFile(preferencesFile(), xml.toUtf8());
    }

    // Returns the first reported result and expects the handler to have run exactly once, even
    // after the poll has finished.
    std::optional<bool> hand(FWTIMovieExporter& exporter) {
        std::optional<bool> result;
        int calls = 0;
        exporter.exportWithCompletionHandler([&](bool success) {
            result = success;
            ++calls;
        });
        while (!result)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        // Let the poll run out (its ticks are queued, not timed, and it ends by itself).
        for (int i = 0; i < 200; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(calls, 1);
        return result;
    }

    // The preset defaults to the movie's own; a test passes a modified copy to change the preview
    // setting.
    std::unique_ptr<FWTIMovieExporter> exporter(std::shared_ptr<FWTMoviePreset> preset = nullptr) {
        auto e = std::make_unique<FWTIMovieExporter>(&doc.movie, nullptr, artifacts() + "/Dance.mov",
                                                     preset ? preset : doc.movie.usedMoviePreset());
        // Ticks on the next turn instead of after 0.1 s: the poll's logic, without the clock.
        e->setScheduler(
            [](std::chrono::milliseconds, std::function<void()> fn) { platform::dispatchMain(std::move(fn)); });
        return e;
    }

    ScriptedLauncher launcher;
    fwtest::Document doc;
    QStringList alerts;
    int answer = platform::Alert::FirstButtonReturn;
    QString first, last;
};

TEST_F(IMovie, NotRunningExportsIntoTheLastDropBoxAndLaunches) {
    auto e = exporter();
    EXPECT_EQ(hand(*e), true);
    // Of the two listed drop boxes only the last is used. The file is named after the movie with "
    // Export 1" added.
    EXPECT_TRUE(QFile::exists(last + "/Dance Export 1.mov"));
    EXPECT_FALSE(QDir(first).exists());
    // Since the app is not running, it is launched by name and no question is shown.
    EXPECT_EQ(launcher.launches, QStringList{"name:iMovie"});
    EXPECT_TRUE(alerts.isEmpty());
    const fwtest::ToolResult probe =
        fwtest::runTool("ffprobe", {"-v", "error", "-count_frames", "-show_entries", "stream=codec_name,nb_read_frames",
                                    "-of", "csv=p=0", last + "/Dance Export 1.mov"});
    ASSERT_TRUE(probe.ran);
    EXPECT_TRUE(probe.out.startsWith("mjpeg,5")) << probe.out.toStdString(); // the default preview setting
}

TEST_F(IMovie, RunningAndLaterLeavesItAlone) {
    launcher.running = true;
    // The second button declines the reopen question.
    answer = platform::Alert::SecondButtonReturn;
    auto e = exporter();
    EXPECT_EQ(hand(*e), true);
    EXPECT_EQ(alerts, QStringList{FWTIMovieExporter::ReopenQuestion});
    EXPECT_EQ(launcher.terminations, 0);
    EXPECT_TRUE(launcher.launches.isEmpty());
}

TEST_F(IMovie, ReopenWaitsForTheQuitThenRelaunches) {
    struct Case {
        int quitsOnPoll;
        int polls;
        QStringList launches;
    };
    // In the first case the fourth poll sees the quit, and the relaunch goes by bundle identifier.
    // In the second case polling stops after 21 checks and nothing is launched.
    const Case cases[] = {
        {4, 4, {"id:" + FWTIMovieBundleIdentifier}}, // quits after 0.35 s: relaunched on the fourth tick
        {1000, 21, {}},                              // never quits: 21 ticks, then it is given up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quitsOnPoll);
        // Assigning a fresh launcher resets its counters while keeping the same object registered
        // as the shared launcher.
        launcher = ScriptedLauncher();
        launcher.running = true;
        launcher.quitsOnPoll = c.quitsOnPoll;
        auto e = exporter();
        EXPECT_EQ(hand(*e), true);
        EXPECT_EQ(launcher.terminations, 1);
        EXPECT_EQ(launcher.polls, c.polls);
        EXPECT_EQ(launcher.launches, c.launches);
    }
}

TEST_F(IMovie, NoDropBoxTellsTheUserAndReportsNo) {
    // Without the preferences file there is no drop box, so the export fails and shows the notice.
    QFile::remove(preferencesFile());
    auto e = exporter();
    EXPECT_EQ(hand(*e), false);
    // One more turn of the event loop runs before the alerts are compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(alerts, QStringList{FWTIMovieExporter::NoDropBoxNotice});
    // A preferences file with an empty list yields no inbox either.
    writePreferences({});
    EXPECT_TRUE(FWTIMovieExporter::inboxURL().isEmpty());
    EXPECT_TRUE(launcher.launches.isEmpty());
}

TEST_F(IMovie, PreviewSettingComesFromThePresetOrTheDefault) {
    auto preset = doc.movie.usedMoviePreset()->copy();
    // The unchanged copy resolves to the default preview setting.
    EXPECT_EQ(exporter(preset)->exportSetting()->settingID, "com.draxo.Framewright.Preview.Default");
    preset->setObject(QStringLiteral("com.example.none"), QStringLiteral("PreviewSettingID"));
    auto unknown = exporter(preset);
    // An ID with no known setting yields no export setting. The export then reports false before
    // any drop box is created.
    EXPECT_FALSE(unknown->exportSetting());
    EXPECT_EQ(hand(*unknown), false);
    EXPECT_FALSE(QDir(last).exists());
}

} // namespace
