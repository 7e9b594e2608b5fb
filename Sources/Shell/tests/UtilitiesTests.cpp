/*
 * Tests assorted shell utilities. TIFF writing is checked by reading the file back with Qt and
 * with ffprobe. The sandbox links helper is checked for its home path and its symlink cases. The
 * console log reader runs against a shell script that stands in for the journal program. The
 * OpenGL check runs once under the display and again in a copy of the test binary that has none.
 */
#include "DXConsole.h"
#include "DXQuartzExtreme.h"
#include "FWTSandboxLinks.h"
#include "FileOutput.h"
#include "OffscreenPlatform.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdio>

using namespace platform::testing;

namespace {

TEST(FileOutput, TiffOverOpaqueBlackReadByFfprobe) {
    // Odd sizes and a format with alpha test both the dimensions and the flattening.
    QImage image(33, 17, QImage::Format_ARGB32);
    image.fill(QColor(255, 0, 0, 128)); // half-transparent red
    image.setPixelColor(0, 0, QColor(0, 0, 255));
    const QString path = artifactsDir(QStringLiteral("Shell")) + QStringLiteral("/frame.tiff");
    // With the last argument true, the read-back below shows the alpha flattened onto opaque
    // black.
    ASSERT_TRUE(FileOutput::writeTIFFRepresentationToFile(image, path, true));
    // An empty path, a null image and a missing folder each make the write answer false.
    EXPECT_FALSE(FileOutput::writeTIFFRepresentationToFile(image, QString(), true));
    EXPECT_FALSE(FileOutput::writeTIFFRepresentationToFile(QImage(), path + QStringLiteral(".x"), true));
    EXPECT_FALSE(FileOutput::writeTIFFRepresentationToFile(image, QStringLiteral("/no/such/folder/f.tiff"), false));

    const QImage back(path);
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), QSize(33, 17));
    EXPECT_EQ(back.pixelColor(0, 0), QColor(0, 0, 255));
    // Red 255 at half alpha over black gives about 255 × 128 / 255 = 128, with ±2 allowed for
    // rounding. The pixel is fully opaque.
    const QColor blended = back.pixelColor(5, 5); // red at half strength over black, opaque
    EXPECT_NEAR(blended.red(), 128, 2);
    EXPECT_EQ(blended.green(), 0);
    EXPECT_EQ(blended.alpha(), 255);

    // findTool answers empty when ffprobe is not found, and the test then fails rather than skips.
    const QString ffprobe = findTool(QStringLiteral("ffprobe"));
    ASSERT_FALSE(ffprobe.isEmpty());
    QProcess probe;
    // Asks for the codec, width and height of each stream as bare CSV, so one TIFF stream reads
    // "tiff,33,17".
    probe.start(ffprobe, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                          QStringLiteral("stream=codec_name,width,height"), QStringLiteral("-of"),
                          QStringLiteral("csv=p=0"), path});
    // Waits up to 20 seconds for ffprobe.
    ASSERT_TRUE(probe.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(), QStringLiteral("tiff,33,17"));
}

TEST(SandboxLinks, RealHomeComesFromTheUserDatabase) {
    // The test main points $HOME at a temporary folder; the real home is elsewhere.
    const QString home = FWTSandboxLinks::homePOSIXPath();
    EXPECT_FALSE(home.isEmpty());
    // The real home must not be $HOME, which the test main points at a temporary folder.
    EXPECT_NE(home, QDir::homePath());
    EXPECT_EQ(FWTSandboxLinks::libraryPOSIXPath(), home + QStringLiteral("/Library"));
}

TEST(SandboxLinks, LinkCases) {
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real/Library"));
    const QString container = dir.filePath(QStringLiteral("container/Library"));
    QDir().mkpath(real + QStringLiteral("/Preferences"));
    QFile(real + QStringLiteral("/Preferences/com.example.plist")).open(QIODevice::WriteOnly);

    // Nothing at the target: nothing is made.
    EXPECT_FALSE(FWTSandboxLinks::createSymlink(QStringLiteral("Missing"), QString(), real, container));
    EXPECT_FALSE(QFileInfo::exists(container + QStringLiteral("/Missing")));
    // A link is made into the container.
    EXPECT_TRUE(FWTSandboxLinks::createSymlink(QStringLiteral("com.example.plist"), QStringLiteral("Preferences"), real,
                                               container));
    const QFileInfo link(container + QStringLiteral("/Preferences/com.example.plist"));
    EXPECT_TRUE(link.isSymLink());
    EXPECT_EQ(link.symLinkTarget(), real + QStringLiteral("/Preferences/com.example.plist"));
    // Something already there: yes, untouched.
    QFile(container + QStringLiteral("/Existing")).open(QIODevice::WriteOnly);
    // An entry that already exists counts as success and is left as a plain file.
    EXPECT_TRUE(FWTSandboxLinks::createSymlink(QStringLiteral("Existing"), QString(), real, container));
    EXPECT_FALSE(QFileInfo(container + QStringLiteral("/Existing")).isSymLink());
    // Not sandboxed: the container is the real library.
    EXPECT_TRUE(FWTSandboxLinks::createSymlink(QStringLiteral("Anything"), QString(), real, real));
    // No real library.
    EXPECT_FALSE(FWTSandboxLinks::createSymlink(QStringLiteral("Existing"), QString(), QString(), container));
}

// A stand-in journal reader: prints its arguments to a file and the given lines.
class Console : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The identifier is what the reader passes to the journal program after -t.
        DXConsole::setIdentifier(QStringLiteral("Framewright"));
    }
    void TearDown() override {
        // Clears the program, the identifier and the sandbox variable so the next test reads with
        // the defaults.
        DXConsole::setJournalProgram({});
        DXConsole::setIdentifier({});
        qunsetenv("APP_SANDBOX_CONTAINER_ID");
    }
    void fakeJournal(const QByteArray& body) {
        const QString path = dir.filePath(QStringLiteral("journal"));
        QFile script(path);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script first writes its arguments to "args", where echo joins them with single
        // spaces, and then runs the given body.
        script.write("#!/bin/sh\necho \"$@\" > \"" + dir.filePath(QStringLiteral("args")).toLocal8Bit() + "\"\n"
                     + body);
        script.close();
        // The script must be executable for DXConsole to start it.
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        DXConsole::setJournalProgram(path);
    }
    QString arguments() {
        QFile file(dir.filePath(QStringLiteral("args")));
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll()).trimmed();
    }
    QTemporaryDir dir;
};

TEST_F(Console, TailReadsOnlyTheApplicationsOwnEntries) {
    fakeJournal("echo 'Jan 1 00:00:00 host Framewright[1]: hello'\n");
    EXPECT_EQ(DXConsole::consoleLog(), QStringLiteral("Jan 1 00:00:00 host Framewright[1]: hello\n"));
    // Unsandboxed, the output is returned as printed. The reader asks for the last 100 entries
    // tagged with the identifier.
    EXPECT_EQ(arguments(), QStringLiteral("--no-pager --quiet -t Framewright -n100"));
    fakeJournal("");
    // Empty output and a missing program both give the same fallback text.
    EXPECT_EQ(DXConsole::consoleLogTail(5), QStringLiteral("No data provided for console"));
    DXConsole::setJournalProgram(dir.filePath(QStringLiteral("not-there")));
    EXPECT_EQ(DXConsole::consoleLogTail(5), QStringLiteral("No data provided for console"));
}

TEST_F(Console, SandboxedLogKeepsTheLast101Lines) {
    // With APP_SANDBOX_CONTAINER_ID set, the reader asks for JSON and formats each entry itself.
    qputenv("APP_SANDBOX_CONTAINER_ID", "com.draxo.Framewright");
    // The script prints 250 JSON entries, each with a microsecond timestamp, a facility and the
    // message "line N".
    QByteArray body =
        "i=1\nwhile [ $i -le 250 ]; do\n"
        "  echo \"{\\\"__REALTIME_TIMESTAMP\\\":\\\"1700000000000000\\\",\\\"SYSLOG_FACILITY\\\":\\\"1\\\","
        "\\\"MESSAGE\\\":\\\"line $i\\\"}\"\n  i=$((i+1))\ndone\n";
    fakeJournal(body);
    const QString log = DXConsole::consoleLog();
    const QStringList lines = log.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 101);
    EXPECT_TRUE(log.endsWith('\n'));
    // Each entry becomes its formatted time, facility and message joined by ", ".
    EXPECT_EQ(lines.constLast(), QStringLiteral("2023-11-14 22:13:20 +0000, 1, line 250"));
    EXPECT_EQ(lines.constFirst(), QStringLiteral("2023-11-14 22:13:20 +0000, 1, line 150"));
    EXPECT_TRUE(arguments().contains(QStringLiteral("-o json -t Framewright")));

    fakeJournal("echo '{\"MESSAGE\":\"only\"}'\n");
    // Missing fields leave empty parts, which gives ", , only".
    EXPECT_EQ(DXConsole::consoleLog(), QStringLiteral(", , only\n"));
    fakeJournal("");
    // No output gives a null string here, unlike consoleLogTail, which answers fallback text.
    EXPECT_TRUE(DXConsole::consoleLog().isNull());
}

// Qt's offscreen platform reaches OpenGL through the X server when there is one: under the
// gui run's X server (xvfb-run, Mesa) the answer must be yes; the same test run again without
// a display must answer no, without a crash.
TEST(QuartzExtreme, AnswersWhetherOpenGLWorks) {
    // In the child run, the answer is printed for the parent to read, and the test returns without
    // checks.
    if (qEnvironmentVariableIsSet("FW_QUARTZ_EXTREME_WITHOUT_DISPLAY")) {
        std::printf("answer: %d\n", int(DXQuartzExtreme::isQuartzExtremeSupported()));
        return;
    }
    // The parent half needs a display; without one the first expectation would not hold.
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "gui tests run under xvfb-run";
    EXPECT_TRUE(DXQuartzExtreme::isQuartzExtremeSupported());

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both display variables are removed so the child can reach no window system.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("FW_QUARTZ_EXTREME_WITHOUT_DISPLAY"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    // Runs only this test, in a copy of this binary.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=QuartzExtreme.AnswersWhetherOpenGLWorks")});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0);
    // The child must exit cleanly and report that OpenGL does not work.
    EXPECT_TRUE(child.readAllStandardOutput().contains("answer: 0"));
}

} // namespace
