// Copy and paste through the desktop's clipboard: one frame as TIFF and a selection as a
// movie leave one document and arrive in another unchanged.
#include "FWTFrameEditingTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace fwtest;

namespace {

class Clipboard : public ::testing::Test {
protected:
    // Tests are skipped when there is no GUI application or no clipboard to copy through.
    void SetUp() override {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || !QGuiApplication::clipboard())
            GTEST_SKIP() << "no display";
        // The desktop's clipboard, whatever another test installed.
        FWTPasteboard::setGeneralPasteboard(nullptr);
        // The clipboard is cleared so that content left by an earlier test cannot pass the format
        // checks.
        QGuiApplication::clipboard()->clear();
        ASSERT_TRUE(source.ok);
        ASSERT_TRUE(target.ok);
    }
    NumberedProject source{4, QStringLiteral("source.mov")};
    // The source's frames are numbered 1 to 4 and the target's are 11 and 12, as the expected
    // orders show.
    NumberedProject target{2, QStringLiteral("target.mov"), 11};
};

} // namespace

TEST_F(Clipboard, OneFrameTravelsAsTIFF) {
    source.movie().setFrameView(3);
    // A selection of a single frame goes to the clipboard as TIFF.
    source.select(3, 3);
    ASSERT_EQ(source.track().copySelectionToPasteboard(), 0);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(QStringLiteral("image/tiff"))) << data->formats().join(", ").toStdString();

    target.movie().setFrameView(1);
    target.doc.edit([&] { EXPECT_EQ(target.track().pastePictFromPasteboardReplace(false), 0); });
    // With the view at frame 1, the pasted frame 3 lands between 11 and 12.
    EXPECT_EQ(target.order(), (std::vector<int>{11, 3, 12}));
}

TEST_F(Clipboard, ASelectionTravelsAsAMovie) {
    // A selection of three frames goes to the clipboard in the movie format.
    source.select(2, 4);
    ASSERT_EQ(source.track().copySelectionToPasteboard(), 0);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(FWTPasteboardTypeMovie)) << data->formats().join(", ").toStdString();

    target.movie().setFrameView(2);
    target.doc.edit([&] { EXPECT_EQ(target.track().pastePictFromPasteboardReplace(false), 0); });
    EXPECT_EQ(target.order(), (std::vector<int>{11, 12, 2, 3, 4}));
    // The copy leaves the source's frames in place.
    EXPECT_EQ(source.order(), range(1, 4));
}

TEST_F(Clipboard, TextOnTheClipboardPastesNothing) {
    QGuiApplication::clipboard()->setText(QStringLiteral("not a picture"));
    target.movie().setFrameView(1);
    // Text gives nothing to paste: the call returns 0 and the order does not change.
    EXPECT_EQ(target.track().pastePictFromPasteboardReplace(true), 0);
    EXPECT_EQ(target.order(), (std::vector<int>{11, 12}));
}
