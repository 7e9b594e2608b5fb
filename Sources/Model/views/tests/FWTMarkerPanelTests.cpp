// The marker sheet over a real controller: confirming stores, refusing colours the fields.
#include "FWTMarkerController.h"
#include "FWTMarkerPanel.h"
#include "FWTMovie.h"
#include "FWTMovieConstants.h"
#include "FWTMoviePreset.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Sets up a 64 by 48 movie at 10 frames per second counted in frames, links the controller to the
// panel, and shows a parent window for the window-modal sheet.
struct Fixture {
    Fixture() {
        movie.setUsedMoviePreset(std::make_shared<FWTMoviePreset>(
            QVariantMap{{"Width", 64}, {"Height", 48}, {"FrameRate", 10}, {"IsTimeUnitFrames", true}}));
        controller.setSheet(&panel);
        window.resize(300, 200);
        window.show();
    }
    // Members are destroyed in reverse order, so the panel goes before its parent window and the
    // controller goes before the movie it points to.
    FWTMovie movie;
    FWTMarkerController controller{&movie};
    QWidget window;
    FWTMarkerPanel panel{&window};
};

} // namespace

TEST(MarkerPanel, ConfirmingStoresTheMarker) {
    Fixture f;
    f.controller.addMarkerAtFrame(5);
    ASSERT_TRUE(f.panel.isVisible());
    EXPECT_TRUE(f.panel.isModal());
    // For a marker added at frame 5, the controller proposes the range 4 to 14.
    EXPECT_EQ(f.panel.startField()->text(), "4");
    EXPECT_EQ(f.panel.endField()->text(), "14");
    EXPECT_EQ(f.panel.titleField()->text(), "Marker 1");
    f.panel.titleField()->setText("Close-up");
    // Index 3 is stored as colour 3, the item's data.
    f.panel.colorField()->setCurrentIndex(3);
    f.panel.descriptionField()->setPlainText("hands");
    QTest::mouseClick(f.panel.editButton(), Qt::LeftButton);
    EXPECT_FALSE(f.panel.isVisible());
    ASSERT_EQ(f.movie.markersArray().size(), 1);
    const QVariantMap m = f.movie.markersArray().first().toMap();
    EXPECT_EQ(m.value(FWTMarkerTextKey).toString(), "Close-up");
    EXPECT_EQ(m.value(FWTMarkerColorKey).toInt(), 3);
    EXPECT_EQ(m.value(FWTMarkerDescriptionKey).toString(), "hands");
}

TEST(MarkerPanel, ARefusedRangeTurnsRedUntilEdited) {
    Fixture f;
    f.controller.addMarkerAtFrame(5);
    // An end of 2 before the start of 4 is refused: the sheet stays open, the fields turn red and
    // no marker is stored.
    f.panel.endField()->setText("2");
    QTest::mouseClick(f.panel.editButton(), Qt::LeftButton);
    EXPECT_TRUE(f.panel.isVisible());
    EXPECT_TRUE(f.panel.startField()->styleSheet().contains("red"));
    EXPECT_TRUE(f.movie.markersArray().isEmpty());
    // A real key press emits textEdited, which setText does not, so only this clears the red.
    QTest::keyClick(f.panel.endField(), Qt::Key_9);
    EXPECT_TRUE(f.panel.endField()->styleSheet().isEmpty());
    f.controller.cancelEditMarkerSheet();
    EXPECT_FALSE(f.panel.isVisible());
}
