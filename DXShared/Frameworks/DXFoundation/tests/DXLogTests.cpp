/*
 * Tests the log file: rotation of large files on open, the session header, refusal of a second
 * open, the destinations, domain levels, error lines, reading back the tail, and whole lines under
 * many threads. The log is state shared by the whole process. The fixture therefore closes any
 * open log before and after each test and selects file-only output, and each test uses its own
 * temporary folder.
 */
#include "DXLog.h"
#include "DXLogSession.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <thread>
#include <vector>

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

void appendFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(bytes);
}

// The content written before the session header, and the header's own bytes.
QByteArray bytesBeforeHeader(const QByteArray& log) {
    // A header starts with two line feeds and 73 dashes. A log without one is returned whole.
    const qsizetype header = log.indexOf("\n\n" + QByteArray(73, '-') + "\nNew session: ");
    return header < 0 ? log : log.left(header);
}

class DXLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        DXLogClose();
        DXLogSetDestination(DXLogDestinationFile);
    }
    void TearDown() override { DXLogClose(); }
    // The Logs folder is never made here. Tests that do not write a file first depend on the log
    // open creating it.
    QString path(const QString& name) const { return dir.path() + "/Logs/" + name; }
    QTemporaryDir dir;
};

} // namespace

TEST_F(DXLogTest, RotationKeepsTheLastMebibyteAndLeavesNoSideFile) {
    struct Case {
        qint64 size;
        bool rotated;
    } cases[] = {{0, false}, {1048575, false}, {1048576, false}, {1048577, true}, {1048576 + 5000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const QString log = path(QString("rotate-%1.log").arg(c.size));
        QByteArray original(c.size, 'x');
        // A repeating alphabet makes a wrong cut point show up as different content, not only as a
        // different size.
        for (qint64 i = 0; i < c.size; ++i)
            original[i] = char('a' + i % 26);
        if (c.size > 0)
            writeFile(log, original);
        ASSERT_TRUE(DXLogOpen(log));
        DXLogClose();
        const QByteArray kept = bytesBeforeHeader(readAll(log));
        const QByteArray expected = c.rotated ? original.right(DXLogMaximumSize) : original;
        EXPECT_EQ(kept.size(), expected.size());
        EXPECT_TRUE(kept == expected);
        EXPECT_FALSE(QFileInfo::exists(DXLogSession::sideFilePath(log))) << "no side file afterwards";
    }
    // The side file sits next to the log, with "~" added before the extension.
    EXPECT_EQ(DXLogSession::sideFilePath("/a/Framewright.log"), "/a/Framewright~.log");
}

TEST_F(DXLogTest, SessionHeaderAndPlainLines) {
    const QString log = path("Framewright.log");
    ASSERT_TRUE(DXLogOpen(log));
    EXPECT_EQ(DXLogPath(), log);
    DXLog("%s - Handle error: %@", "-[FWTMovie save:]", QString::fromUtf8("Disk voll – ü"));
    DXLogClose();
    EXPECT_TRUE(DXLogPath().isNull());
    const QString text = QString::fromUtf8(readAll(log));
    // The file begins with the header's two line feeds. Version, System, QuickTime, Date and User
    // lines follow, and then an empty line.
    const QRegularExpression header(
        "^\\n\\n-{73}\\nNew session: Framewright\\.log\\nVersion: .* \\(Rev\\. .*-F.*-.\\)\\nSystem: .+ \\(.+\\)\\n"
        "QuickTime: [0-9A-F]{8}\\nDate: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}\\nUser: .*\\n\\n");
    EXPECT_TRUE(header.match(text).hasMatch()) << text.toStdString();
    // Non-ASCII text given through %@ is written as UTF-8, and the line ends with a line feed.
    EXPECT_TRUE(text.endsWith(QString::fromUtf8("-[FWTMovie save:] - Handle error: Disk voll – ü\n")));
}

TEST_F(DXLogTest, SecondOpenIsRefusedWithALineInTheOpenLog) {
    const QString first = path("first.log");
    const QString second = path("second.log");
    ASSERT_TRUE(DXLogOpen(first));
    // A refused second open leaves the first log open, creates no second file and appends an
    // explaining line to the first log.
    EXPECT_FALSE(DXLogOpen(second));
    EXPECT_EQ(DXLogPath(), first);
    EXPECT_FALSE(QFileInfo::exists(second));
    const QByteArray text = readAll(first);
    EXPECT_TRUE(text.endsWith("Tried to open a DXLogFile, but it was already open. Path tried to open: "
                              + QFile::encodeName(second) + ". Log file which is open: " + QFile::encodeName(first)
                              + "\n"))
        << text.toStdString();
}

TEST_F(DXLogTest, DestinationZeroOpensNothing) {
    DXLogSetDestination(DXLogDestinationNone);
    const QString log = dir.path() + "/never/Framewright.log";
    // With destination none, the open fails before creating any folder.
    EXPECT_FALSE(DXLogOpen(log));
    EXPECT_TRUE(DXLogPath().isNull());
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/never"));
    EXPECT_EQ(DXLogDestination(), 0);
}

TEST_F(DXLogTest, FailedOpenIsReportedButKeepsThePath) {
    writeFile(dir.path() + "/blocker", "a file where a folder should be");
    const QString log = dir.path() + "/blocker/Framewright.log";
    EXPECT_FALSE(DXLogOpen(log)) << "a log that cannot be opened is not reported as open";
    // The path is kept even after a failed open, but there is no content to read.
    EXPECT_EQ(DXLogPath(), log) << "callers still show where the log would be";
    EXPECT_TRUE(DXLogContent().isNull());
    DXLog("nowhere to go"); // must not crash without a stream
}

TEST_F(DXLogTest, TildePathsLandInTheApplicationSupportFolder) {
    ASSERT_TRUE(DXLogOpen("~/Library/Application Support/Draxo/FramewrightTests/Logs/Tilde.log"));
    const QString expected =
        QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/Draxo/FramewrightTests/Logs/Tilde.log";
    EXPECT_EQ(DXLogPath(), expected);
    EXPECT_TRUE(QFileInfo::exists(expected));
}

TEST_F(DXLogTest, DomainLevels) {
    DXLogSetDomainLevel(7, 2);
    EXPECT_EQ(DXLogDomainLevel(7), 2);
    // Levels live in a 128-entry array indexed by domain. Setting domain 128 must not touch any
    // entry, and reading any domain out of range gives 0.
    EXPECT_EQ(sDomainLevel[7].load(), 2);
    DXLogSetDomainLevel(128, 3);
    for (unsigned d = 0; d < 128; ++d)
        EXPECT_NE(sDomainLevel[d].load(), 3) << d;
    EXPECT_EQ(DXLogDomainLevel(200), 0);
    EXPECT_EQ(DXLogDomainLevel(128), 0);
    DXLogSetDomainLevel(7, 0);
}

TEST_F(DXLogTest, ErrorLinesAndConversionFailure) {
    const QString log = path("errors.log");
    ASSERT_TRUE(DXLogOpen(log));
    const qint64 before = QFileInfo(log).size();
    DXLogError(0, "NewMovieTrack", "/src/Sources/Model/FWTMovie.cpp", 12);
    // An error code of 0 means no error, so nothing is written.
    EXPECT_EQ(QFileInfo(log).size(), before) << "code 0 writes nothing";
    DXLogError(-2048, "NewMovieTrack", "/src/Sources/Model/FWTMovie.cpp", 368);
    DXLogError(-43, nullptr, "/src/Sources/Model/FWTMovie.cpp", 7);
    // A lone high surrogate cannot be converted to a C string, so it writes the conversion-failure
    // marker line instead of the text.
    DXLog("%@", QString(QChar(0xD800)));
    DXLog("%@ and %@", QString("only one")); // a format that fails writes nothing
    DXLogClose();
    const QByteArray tail = readAll(log).mid(before);
    // Only the base name of the source file is written, and a null function name drops the "name:
    // " prefix.
    EXPECT_EQ(tail, "NewMovieTrack: Error -2048 in file FWTMovie.cpp, line 368\n"
                    "Error -43 in file FWTMovie.cpp, line 7\n"
                    "* DXLog() conversion to C string failed *\n");
}

TEST_F(DXLogTest, ContentIsTheTailFromTheFirstFullLine) {
    const QString log = path("content.log");
    ASSERT_TRUE(DXLogOpen(log));
    const QString header = DXLogContent();
    // Right after opening, the log holds only its header, so the whole file comes back.
    EXPECT_EQ(header.toUtf8(), readAll(log)) << "a short log is returned whole (it begins with a line feed)";

    // 20,000 bytes: the text after the first line feed of the last 10,240 bytes.
    QByteArray lines;
    for (int i = 0; lines.size() < 20000; ++i)
        lines += "line " + QByteArray::number(i) + " of the content test\n";
    appendFile(log, lines);
    const QByteArray file = readAll(log);
    const QByteArray tail = file.right(DXLogContentSize);
    EXPECT_EQ(DXLogContent().toUtf8(), tail.mid(tail.indexOf('\n') + 1));

    // A tail that begins inside a two-byte character still reads.
    QByteArray umlauts;
    for (int i = 0; i < 6000; ++i)
        umlauts += "\xc3\xbc";
    appendFile(log, umlauts + "\ntail line\n");
    const qint64 size = QFileInfo(log).size();
    const QByteArray cut = readAll(log).mid(size - DXLogContentSize, 1);
    ASSERT_EQ(static_cast<unsigned char>(cut[0]), 0xbc) << "the tail starts in the middle of a character";
    // 12,000 bytes of umlauts fill the whole 10,240-byte tail. The first line feed in the tail is
    // therefore the one just before the final line.
    EXPECT_EQ(DXLogContent(), "tail line\n");

    DXLogClose();
    // Once the log is closed, the content is null rather than empty.
    EXPECT_TRUE(DXLogContent().isNull()) << "no log open";
}

TEST_F(DXLogTest, EightThreadsNeverMixWithinALine) {
    const QString log = path("threads.log");
    ASSERT_TRUE(DXLogOpen(log));
    const qint64 start = QFileInfo(log).size();
    constexpr int kThreads = 8;
    constexpr int kLines = 400;
    // The padding makes each line long enough that writes mixing between threads would break the
    // line's shape.
    const QString padding(240, QChar('p'));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &padding] {
            for (int i = 0; i < kLines; ++i)
                DXLog("thread %d line %d %@ end", t, i, padding);
        });
    }
    for (auto& thread : threads)
        thread.join();
    DXLogClose();
    const QList<QByteArray> written = readAll(log).mid(start).split('\n');
    // One entry more than the number of lines, because splitting after the final line feed leaves
    // an empty last piece.
    ASSERT_EQ(written.size(), kThreads * kLines + 1);
    EXPECT_TRUE(written.last().isEmpty());
    const QRegularExpression shape("^thread ([0-7]) line (\\d+) p{240} end$");
    std::vector<int> next(kThreads, 0);
    for (int i = 0; i < kThreads * kLines; ++i) {
        const auto match = shape.match(QString::fromUtf8(written[i]));
        ASSERT_TRUE(match.hasMatch()) << "mixed line: " << written[i].toStdString();
        const int t = match.captured(1).toInt();
        // Lines from different threads may interleave, but each thread's line numbers must run 0,
        // 1, 2 and so on without gaps.
        EXPECT_EQ(match.captured(2).toInt(), next[t]++) << "each thread's lines keep their order";
    }
}
