/*
 * Tests the read-me window and checks several things: how document descriptions are ordered and
 * labelled, which segment a menu tag selects, and how missing files, unknown types, clicked links
 * and a single document are shown. A last test checks that each shipped document reads to the same
 * text as pandoc extracts from it. The fixture uses the shared controller and resets its file list
 * before and after each test. It also replaces the link opener with a recorder, so the tests can
 * check clicked links without leaving the process. The document() helper builds entries of the
 * shape the controller's file list takes.
 */
#include "AOSegmentedControl.h"
#include "Bundle.h"
#include "DXReadMeWindowController.h"
#include "OrderingComparator.h"
#include "PropertyList.h"
#include "RichTextReader.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Builds one file-list entry. A null title, an invalid order or first=false leave the matching key
// out, so the tests reach the fallbacks for absent keys.
QVariantMap document(const char* title, const char* file, const char* type, QVariant order = {}, bool first = false) {
    QVariantMap d{{QStringLiteral("Filename"), QString::fromUtf8(file)},
                  {QStringLiteral("Filetype"), QString::fromUtf8(type)}};
    if (title) {
        d.insert(QStringLiteral("Title"), QString::fromUtf8(title));
    }
    if (order.isValid()) {
        d.insert(QStringLiteral("Order"), order);
    }
    if (first) {
        d.insert(QStringLiteral("DisplayFirst"), true);
    }
    return d;
}

TEST(ReadMeList, DocumentsWithoutOrderComeFirstThenByOrder) {
    EXPECT_EQ(OrderingComparator::compareWithOrderFromDictionary({}, {}), 0);
    EXPECT_LT(OrderingComparator::compareWithOrderFromDictionary({}, {{"Order", 1}}), 0);
    EXPECT_GT(OrderingComparator::compareWithOrderFromDictionary({{"Order", 1}}, {}), 0);
    // Orders compare as numbers, not text. 2 comes before 10, although "10" would sort before "2"
    // as a string.
    EXPECT_LT(OrderingComparator::compareWithOrderFromDictionary({{"Order", 2}}, {{"Order", 10}}), 0);

    QVariantList descriptions;
    QStringList labels;
    // The input is unsorted: Two (order 2), One (order 1), None (no order). The comparator puts
    // None first, then One, then Two, and the labels are the titles in that order.
    DXReadMeWindowController::orderFileList({{"Two", document("Second", "b", "rtf", 2)},
                                             {"One", document("First", "a", "rtf", 1)},
                                             {"None", document("Unordered", "c", "txt")}},
                                            &descriptions, &labels);
    EXPECT_EQ(labels, QStringList({"Unordered", "First", "Second"}));
    // Descriptions follow the same order, and each keeps its dictionary key under "Key", so index
    // 1 holds One.
    EXPECT_EQ(descriptions.value(1).toMap().value("Key").toString(), QStringLiteral("One"));

    // One document without a title: every segment is labelled by its key.
    DXReadMeWindowController::orderFileList(
        {{"Two", document("Second", "b", "rtf", 2)}, {"One", document(nullptr, "a", "rtf", 1)}}, &descriptions,
        &labels);
    EXPECT_EQ(labels, QStringList({"One", "Two"}));
}

class ReadMeWindow : public ::testing::Test {
protected:
    // initFileList restores the shipped list that an earlier test may have replaced. The recorder
    // returns true as a successful open.
    void SetUp() override {
        controller = DXReadMeWindowController::defaultController();
        controller->initFileList();
        opened.clear();
        controller->setLinkOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }
    // Restores the shipped list so that later tests start from the default documents.
    void TearDown() override { controller->initFileList(); }

    DXReadMeWindowController* controller = nullptr;
    QList<QUrl> opened;
};

TEST_F(ReadMeWindow, ShowsTheShippedDocumentsInOrderAndOpensOnTheTaggedOne) {
    // defaultController hands back the same object on each call.
    EXPECT_EQ(DXReadMeWindowController::defaultController(), controller);
    ASSERT_EQ(controller->orderedFileNames(),
              QStringList({"Read Me", "Version History", "Acknowledgements", "License"}));
    // With no tag, the entry marked DisplayFirst is selected.
    controller->showWindowForTag(std::nullopt);
    AOSegmentedControl* control = controller->segmentedControl();
    ASSERT_EQ(control->segmentCount(), 4);
    EXPECT_EQ(control->selectedSegment(), 0); // "DisplayFirst"
    EXPECT_EQ(controller->window()->windowTitle(), QStringLiteral("Read Me"));
    EXPECT_TRUE(controller->textView()->toPlainText().contains(QStringLiteral("Getting started")));
    EXPECT_TRUE(controller->toolbar()->isVisible());
    // The window leaves at least 40 pixels beside the segmented control.
    EXPECT_GE(controller->window()->minimumWidth(), control->width() + 40);
    // The screenshot is only saved as a test artifact; nothing compares it.
    controller->window()->grab().save(platform::testing::artifactsDir(QStringLiteral("DXReadMe"))
                                      + QStringLiteral("/readme-window.png"));

    // Tag 101: the second document; tag 7 with four documents: the current one stays.
    controller->showWindowForTag(101);
    // A tag selects the segment at tag minus 100. Tag 101 gives index 1 here, and tag 103 gives
    // index 3, the License.
    EXPECT_EQ(control->selectedSegment(), 1);
    EXPECT_EQ(controller->window()->windowTitle(), QStringLiteral("Version History"));
    controller->showWindowForTag(7);
    EXPECT_EQ(control->selectedSegment(), 1);
    // A negative tag is also out of range, so the selection stays at 1.
    controller->showWindowForTag(-101);
    EXPECT_EQ(control->selectedSegment(), 1);
    controller->showWindowForTag(103);
    EXPECT_EQ(controller->window()->windowTitle(), QStringLiteral("License"));
    EXPECT_TRUE(controller->textView()->toPlainText().startsWith(QStringLiteral("Framewright License")));
    controller->window()->close();
}

TEST_F(ReadMeWindow, MissingFilesUnknownTypesHtmlAndLinks) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The three entries are a file with no resource, a shipped file under an unsupported type, and
    // the shipped read-me as rtf. Their tags are 100 to 102.
    controller->setFileList({
        {"A", document("Missing", "NoSuchDocument", "rtf", 1)},
        {"B", document("Odd", "FactoryDefaults", "plist", 2)},
        {"C", document("Web", "ReadMe", "rtf", 3)},
    });
    controller->showWindowForTag(100);
    // A missing file or an unknown type shows a message in the text view instead of failing. The
    // leading blank is part of the expected text.
    EXPECT_EQ(controller->textView()->toPlainText(), QStringLiteral(" File not found."));
    controller->showWindowForTag(101);
    EXPECT_EQ(controller->textView()->toPlainText(), QStringLiteral(" Filetype not recognized."));
    EXPECT_FALSE(controller->isShowingWebView());

    // A clicked link opens in the browser and the document stays; other schemes never open.
    controller->showWindowForTag(102);
    const QString before = controller->textView()->toPlainText();
    // Emitting anchorClicked directly stands in for a user's click.
    emit controller->textView()->anchorClicked(QUrl(QStringLiteral("https://www.draxo.com/framewright/support")));
    emit controller->textView()->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
    emit controller->textView()->anchorClicked(QUrl(QStringLiteral("javascript:alert(1)")));
    // Only the https link reaches the opener. The file and javascript links are dropped before it.
    EXPECT_EQ(opened, QList<QUrl>({QUrl(QStringLiteral("https://www.draxo.com/framewright/support"))}));
    // The text view keeps its content, so the link is not followed inside the widget.
    EXPECT_EQ(controller->textView()->toPlainText(), before);

    // One document: no toolbar.
    controller->setFileList({{"A", document("Only", "License", "txt")}});
    controller->showWindowForTag(std::nullopt);
    EXPECT_FALSE(controller->toolbar()->isVisible());
    controller->window()->close();
}

// Text with every run of white space made one blank, without the picture placeholder.
QString normalised(QString text) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // U+FFFC is the object replacement character that stands where an image sits. U+2028, the line
    // separator, becomes a blank so that it joins the surrounding white space.
    text.remove(QChar(0xFFFC));
    text.replace(QChar(0x2028), QLatin1Char(' '));
    return text.replace(space, QStringLiteral(" ")).trimmed();
}

// Each shipped document reads to the same text as pandoc reads from it: an independent RTF
// reader. (pandoc knows no RTFD attachments; their groups are left out of what it reads.)
TEST(ReadMeDocuments, ReadTheSameTextAsPandoc) {
    // The test fails, rather than being skipped, when pandoc is not on the path.
    const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
    ASSERT_FALSE(pandoc.isEmpty()) << "pandoc is missing: scripts/install-deps installs it";
    const platform::Bundle* bundle = platform::Bundle::mainBundle();
    // The bundle's ReadMeFiles property list maps keys to entries with Filename and Filetype, the
    // same shape the document helper builds.
    const std::optional<QVariant> list = platform::PropertyList::fromFile(
        bundle->pathForResource(QStringLiteral("ReadMeFiles"), QStringLiteral("plist")));
    ASSERT_TRUE(list.has_value());
    int checked = 0;
    for (const QVariant& value : list->toMap()) {
        const QVariantMap entry = value.toMap();
        const QString type = entry.value("Filetype").toString();
        const QString path = bundle->pathForResource(entry.value("Filename").toString(), type);
        SCOPED_TRACE(path.toStdString());
        ASSERT_FALSE(path.isEmpty());
        QTextDocument ours;
        platform::Error error;
        ASSERT_TRUE(platform::RichTextReader::readFile(path, &ours, &error))
            << error.localizedDescription().toStdString();
        // Plain text is compared with the raw file decoded as UTF-8; pandoc is not needed for it.
        if (type == QLatin1String("txt")) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(normalised(ours.toPlainText()), normalised(QString::fromUtf8(file.readAll())));
            ++checked;
            continue;
        }
        // An rtfd is a directory, and its text lives in TXT.rtf inside it.
        QFile file(type == QLatin1String("rtfd") ? path + QStringLiteral("/TXT.rtf") : path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray rtf = file.readAll();
        // Matches a {{\NeXTGraphic ...} ...} group: the inner group, then text up to the outer
        // closing brace, with no nested braces.
        static const QRegularExpression attachment(QStringLiteral("\\{\\{\\\\NeXTGraphic[^}]*\\}[^}]*\\}"));
        // The RTF is read as Latin-1, so each byte maps to one character and toLatin1 below gives
        // the same bytes back.
        QString withoutAttachments = QString::fromLatin1(rtf);
        withoutAttachments.remove(attachment);
        QProcess process;
        // --wrap=none keeps pandoc from breaking lines; normalised would fold such breaks anyway.
        process.start(pandoc, {QStringLiteral("-f"), QStringLiteral("rtf"), QStringLiteral("-t"),
                               QStringLiteral("plain"), QStringLiteral("--wrap=none")});
        process.write(withoutAttachments.toLatin1());
        process.closeWriteChannel();
        // A pandoc run gets at most 60 seconds.
        ASSERT_TRUE(process.waitForFinished(60000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        EXPECT_EQ(normalised(ours.toPlainText()), normalised(QString::fromUtf8(process.readAllStandardOutput())));
        ++checked;
    }
    // Four documents must be checked, matching the four segments of the shipped list.
    EXPECT_EQ(checked, 4);
}

} // namespace
