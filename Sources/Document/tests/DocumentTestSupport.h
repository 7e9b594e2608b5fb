/*
 * Test support for the document area: a fixture that gives each test a clean shared state and a
 * way to make projects, plus free helpers for images, presets and frame counts. SetUp resets the
 * window parts and the shared document controller, registers the project type, empties the
 * artifacts folder and installs an alert responder that logs each alert and answers with
 * alertAnswer. Tests then call newProject, which drives the new-document sheet to a file at a
 * chosen size, and addFrames to fill it. TearDown closes every open document, runs the queued
 * events, and only then removes the responder and resets the parts.
 */
#pragma once
// Shared pieces of the document tests: a clean document controller with the project type,
// placeholders for every foreign part, alerts answered by a script, projects with frames
// under the test's artifacts folder, and ffprobe as the independent reader.
#include "FWTDocumentWindowParts.h"
#include "FWTMovieDocument.h"
#include "FWTMovieDocumentWindowController.h"
#include "FWTNewDocumentPanelController.h"
#include "FWTStatusLineController.h"

#include "DXPathUtils.h"
#include "FWTMoviePresetsViews.h"

#include "Alert.h"
#include "Bitmap.h"
#include "DocumentController.h"
#include "FWTMovie.h"
#include "FWTMoviePreset.h"
#include "Image.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace fwdoc {

// Builds an opaque picture of one colour, with alpha fixed at 255, in an ARGB bitmap, so frames of
// known colour can later be checked against what a decoder reads back.
inline imaging::Image solidImage(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    imaging::Bitmap bitmap(width, height, imaging::PixelLayout::ARGB);
    bitmap.fill({r, g, b, 255});
    return imaging::Image::fromBitmap(std::move(bitmap));
}

// A preset with the given size and frame rate (12 unless given), pixel aspect 1.0 and a zero start
// timecode; preset(1920, 1080) describes a full-HD movie at 12 frames per second.
inline std::shared_ptr<FWTMoviePreset> preset(unsigned width, unsigned height, unsigned rate = 12) {
    return std::make_shared<FWTMoviePreset>(
        QVariantMap{{FWTDocumentSettingWidth, width},
                    {FWTDocumentSettingHeight, height},
                    {FWTDocumentSettingFrameRate, rate},
                    {FWTDocumentSettingPixelAspectRatio, 1.0},
                    {FWTDocumentSettingStartTimeCode, QStringLiteral("00:00:00:00")}});
}

// Frames as ffprobe counts them when it decodes the file (edit list applied).
inline int ffprobeFrameCount(const QString& path) {
    // An empty path means ffprobe was not found; the EXPECT marks the test failed and the caller
    // gets -1 instead of a count.
    const QString ffprobe = platform::testing::findTool(QStringLiteral("ffprobe"));
    EXPECT_FALSE(ffprobe.isEmpty()) << "ffprobe is installed by scripts/install-deps";
    if (ffprobe.isEmpty()) {
        return -1;
    }
    QProcess process;
    // -count_frames makes ffprobe decode the stream to count it; only the first video stream is
    // read, and printing without keys or wrappers leaves a single number on standard output.
    process.start(ffprobe, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                            QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                            QStringLiteral("stream=nb_read_frames"), QStringLiteral("-of"),
                            QStringLiteral("default=nokey=1:noprint_wrappers=1"), path});
    // Waits up to 60 seconds without checking the result; output that is not a number turns into 0
    // through toInt.
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed().toInt();
}

class DocumentTest : public ::testing::Test {
protected:
    // The project type is registered after the controller reset, because newProject casts each
    // untitled document to FWTMovieDocument and needs that type in place.
    void SetUp() override {
        FWTDocumentWindowParts::resetToPlaceholders();
        platform::DocumentController::sharedDocumentController().resetForTesting();
        FWTMovieDocument::registerDocumentType();
        folder = platform::testing::artifactsDir(QStringLiteral("Document"));
        // Removing the folder and then making it again gives each test an empty artifacts folder,
        // whatever an earlier run left there.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        // Stands in for real alerts: each one adds its identifier, informative text and style (as
        // an int) to the three lists in the same order, and answers with alertAnswer, which a test
        // may change before it triggers an alert.
        platform::Alert::setResponder([this](platform::Alert& alert) {
            alerts << alert.identifier();
            alertTexts << alert.informativeText();
            alertStyles << int(alert.alertStyle());
            return alertAnswer;
        });
    }

    void TearDown() override {
        // Each document is marked unchanged before it closes, so closing has no unsaved changes to
        // deal with.
        for (platform::Document* document : platform::DocumentController::sharedDocumentController().documents()) {
            document->updateChangeCount(platform::Document::ChangeType::Cleared);
            document->close();
        }
        // Queued work from the closes, deferred deletes included, runs while the responder and the
        // parts are still in place.
        flush();
        platform::Alert::setResponder({});
        FWTDocumentWindowParts::resetToPlaceholders();
    }

    // Runs what the event loop has queued (deferred deletes too).
    static void flush() {
        // Handling one posted event can post more, so three rounds let short chains of deferred
        // work finish.
        for (int i = 0; i < 3; ++i) {
            // Deferred deletes are sent explicitly first, then the rest of the queue runs.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // A new untitled document whose sheet created a project of that size at `path`.
    FWTMovieDocument* newProject(const QString& path, unsigned width = 64, unsigned height = 48) {
        // EXPECT rather than ASSERT, because this helper returns a value; on failure it gives
        // nullptr and the caller's ASSERT_NE stops the test.
        platform::Error error;
        auto* document = qobject_cast<FWTMovieDocument*>(
            platform::DocumentController::sharedDocumentController().openUntitledDocumentAndDisplay(true, &error));
        EXPECT_NE(document, nullptr) << error.localizedDescription().toStdString();
        if (!document) {
            return nullptr;
        }
        // Opening the untitled document with display shows the new-document sheet, which is
        // expected to be running modally and to have a save panel.
        FWTNewDocumentPanelController* sheet = document->windowController()->newDocumentPanelController();
        EXPECT_TRUE(sheet->isModalSessionRunning());
        EXPECT_NE(sheet->savePanel(), nullptr);
        // The selected preset is edited in place, so the created project has width × height, 64 ×
        // 48 unless the caller passes another size.
        FWTMoviePreset* setting = sheet->settingsViewController()->selectedDocumentSetting();
        EXPECT_NE(setting, nullptr);
        if (setting) {
            setting->setObject(width, FWTDocumentSettingWidth);
            setting->setObject(height, FWTDocumentSettingHeight);
        }
        // Choosing the path and accepting the panel creates the project; flush lets the work this
        // posts finish before the document is returned.
        sheet->savePanel()->selectFile(path);
        sheet->savePanel()->accept();
        flush();
        return document;
    }

    // Frame i is coloured (10 × i, 100, 200 − 5 × i); frame 3, for example, is (30, 100, 185). The
    // byte casts keep these values exact only for i up to 25. A failed insert, which returns
    // nonzero, ends addFrames through ASSERT but not the calling test.
    static void addFrames(FWTMovie* movie, int count) {
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(movie->insertFrame(solidImage(int(movie->movieWidth()), int(movie->movieHeight()),
                                                    uint8_t(10 * i), 100, uint8_t(200 - 5 * i)),
                                         1.0, 1, false),
                      0);
        }
    }

    // The test's own artifacts folder, emptied in SetUp.
    QString folder;
    // The responder's log of alerts: identifiers, informative texts and styles, in the order the
    // alerts appeared.
    QStringList alerts;
    QStringList alertTexts;
    QList<int> alertStyles;
    // The answer every alert gets; FirstButtonReturn unless a test changes it.
    int alertAnswer = platform::Alert::FirstButtonReturn;
};

} // namespace fwdoc
