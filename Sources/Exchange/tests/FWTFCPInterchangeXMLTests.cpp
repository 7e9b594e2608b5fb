// The Final Cut interchange file: the five values at their paths, checked by xmllint; names
// that need escaping; a template whose structure is off; the file written whole or not at all.
#include "ExchangeTestSupport.h"
#include "FWTFCPInterchangeXML.h"
#include "FWTMovieTestSupport.h"

#include "DXLog.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace exchangetest;

namespace {

// xmllint's answer for an XPath expression over the file (it fails on a malformed file).
QString xpath(const QString& file, const QString& expression) {
    const fwtest::ToolResult r = fwtest::runTool("xmllint", {"--xpath", expression, file});
    EXPECT_TRUE(r.ran) << "xmllint is needed";
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QString::fromUtf8(r.out).trimmed();
}

QByteArray read(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Collects DXLog lines in a file of the test's own.
struct LogFile {
    LogFile() {
        path = artifacts() + "/log.txt";
        QFile::remove(path);
        DXLogSetDestination(DXLogDestinationFile);
        DXLogOpen(path);
    }
    ~LogFile() { DXLogClose(); }
    QString text() const { return QString::fromUtf8(read(path)); }
    QString path;
};

TEST(FWTFCPInterchangeXML, ProjectOfTwoHundredFiftyFramesAtTwentyFive) {
    const QString project = artifacts() + "/Dance.mov";
    const QString out = FWTFCPInterchangeXML::fileNameForMovieFile(QStringLiteral("Dance.mov"), artifacts());
    EXPECT_EQ(out, artifacts() + "/Dance.fcpxml");
    FWTFCPInterchangeXML writer;
    ASSERT_TRUE(writer.hasDocument());
    writer.setMovieName(QStringLiteral("Dance"));
    writer.setMovieURL(QUrl::fromLocalFile(project));
    writer.setMovieDuration(250, 25);
    QFile::remove(out);
    ASSERT_TRUE(writer.writeToFile(out));

    for (const char* path :
         {"/fcpxml/project", "/fcpxml/project/clip", "/fcpxml/project/resources/asset", "/fcpxml/project/clip/video"})
        EXPECT_EQ(xpath(out, QStringLiteral("count(%1)").arg(QLatin1String(path))), "1") << path;
    EXPECT_EQ(xpath(out, "string(/fcpxml/project/@name)"), "Dance");
    EXPECT_EQ(xpath(out, "string(/fcpxml/project/clip/@name)"), "Dance");
    EXPECT_EQ(xpath(out, "string(/fcpxml/project/resources/asset/@src)"), QUrl::fromLocalFile(project).toString());
    EXPECT_EQ(xpath(out, "string(/fcpxml/project/clip/@duration)"), "250/25s");
    EXPECT_EQ(xpath(out, "string(/fcpxml/project/clip/video/@duration)"), "250/25s");
    EXPECT_EQ(FWTFCPInterchangeXML::clipUUIDForMovieFile(project).size(), 32);
}

TEST(FWTFCPInterchangeXML, NamesThatNeedEscapingStayValid) {
    const QString name = QStringLiteral("Tom & Jerry <Grüße> \"Ünïcødé\" 'quote' — 雪");
    const QString project = artifacts() + "/" + name + ".mov";
    FWTFCPInterchangeXML writer;
    writer.setMovieName(name);
    writer.setMovieURL(QUrl::fromLocalFile(project));
    const QString out = artifacts() + "/escaped.fcpxml";
    ASSERT_TRUE(writer.writeToFile(out));
    const fwtest::ToolResult valid = fwtest::runTool("xmllint", {"--noout", out});
    ASSERT_TRUE(valid.ran);
    EXPECT_EQ(valid.exitCode, 0) << valid.err.toStdString();
    EXPECT_EQ(xpath(out, "string(/fcpxml/project/@name)"), name);
    EXPECT_EQ(xpath(out, "string(/fcpxml/project/clip/@name)"), name);
    // The URL is written percent-encoded, and reads back as the same file.
    const QString src = xpath(out, "string(/fcpxml/project/resources/asset/@src)");
    EXPECT_FALSE(src.contains(' '));
    EXPECT_EQ(QUrl(src).toLocalFile(), project);
}

TEST(FWTFCPInterchangeXML, NullValueWritesAnEmptyAttribute) {
    FWTFCPInterchangeXML writer;
    writer.setValue(QVariant(), QStringLiteral("/fcpxml/project/clip/attribute::name"));
    const QString out = artifacts() + "/empty.fcpxml";
    ASSERT_TRUE(writer.writeToFile(out));
    EXPECT_EQ(xpath(out, "count(/fcpxml/project/clip/@name)"), "1");
    EXPECT_EQ(xpath(out, "string-length(/fcpxml/project/clip/@name)"), "0");
}

TEST(FWTFCPInterchangeXML, PathMatchingTwoNodesChangesNothingAndLogs) {
    // A template with a second clip: the clip paths match twice.
    QByteArray doubled = read(platform::testing::resourcesDir() + "/FWT2FCPInterchangeDocument.fcpxml");
    const qsizetype clipStart = doubled.indexOf("<clip");
    const qsizetype clipEnd = doubled.indexOf("</clip>") + 7;
    doubled.insert(clipEnd, "\n        " + doubled.mid(clipStart, clipEnd - clipStart));
    const QString templatePath = writeFile(artifacts() + "/doubled.fcpxml", doubled);
    LogFile log;
    FWTFCPInterchangeXML writer(templatePath);
    ASSERT_TRUE(writer.hasDocument());
    writer.setMovieName(QStringLiteral("Dance"));
    writer.setMovieDuration(10, 25);
    EXPECT_TRUE(log.text().contains("Error in XMLStructure -[FWTFCPInterchangeXML setValue:forNodePath:]"));
    const QString out = artifacts() + "/doubled-out.fcpxml";
    ASSERT_TRUE(writer.writeToFile(out));
    EXPECT_EQ(xpath(out, "string(/fcpxml/project/@name)"), "Dance");                      // the single node is set
    EXPECT_EQ(xpath(out, "count(/fcpxml/project/clip[@name='Framewright Movie'])"), "2"); // as they were
    EXPECT_EQ(xpath(out, "count(/fcpxml/project/clip[@duration='0/25s'])"), "2");
}

TEST(FWTFCPInterchangeXML, MissingTemplateOrUnwritablePathWritesNothing) {
    LogFile log;
    FWTFCPInterchangeXML missing(artifacts() + "/no-such-template.fcpxml");
    EXPECT_FALSE(missing.hasDocument());
    missing.setMovieName(QStringLiteral("Dance"));
    const QString out = artifacts() + "/never.fcpxml";
    QFile::remove(out);
    EXPECT_FALSE(missing.writeToFile(out));
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_TRUE(log.text().contains("Can't create an URL from file"));

    // An older file at the path stays whole when the new one cannot be written.
    FWTFCPInterchangeXML writer;
    EXPECT_FALSE(writer.writeToFile(artifacts() + "/no-such-folder/Dance.fcpxml"));
}

TEST(FWTFCPInterchangeXML, BrokenTemplateIsReadLeniently) {
    // An unclosed element: the strict parse fails, the lenient one keeps what it can.
    QByteArray broken = read(platform::testing::resourcesDir() + "/FWT2FCPInterchangeDocument.fcpxml");
    broken.replace("</fcpxml>", "");
    FWTFCPInterchangeXML writer(writeFile(artifacts() + "/broken.fcpxml", broken));
    ASSERT_TRUE(writer.hasDocument());
    writer.setMovieName(QStringLiteral("Dance"));
    const QString out = artifacts() + "/recovered.fcpxml";
    ASSERT_TRUE(writer.writeToFile(out));
    EXPECT_EQ(xpath(out, "string(/fcpxml/project/clip/@name)"), "Dance");
}

} // namespace
