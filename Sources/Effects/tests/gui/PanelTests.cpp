// The two effect panels with a live-preview texture of their own: what reaches the filters,
// presets applied and left, resets, the Command-double-click on a slider, and the stored
// state.
#include "FWTSidebarRecordingColorCorrectionController.h"
#include "FWTSidebarRecordingTiltShiftController.h"
#include "FWTSlider.h"
#include "FWTTiltShiftPreset.h"

#include "DXPreviewTexture.h"
#include "ImageFilters.h"
#include "NotificationCenter.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>

namespace {

// Searches the menu's actions in order; the first exact text match wins. Returns nullptr when none
// matches, so callers assert on the result.
QAction* itemTitled(QMenu* menu, const QString& title) {
    for (QAction* item : menu->actions()) {
        if (item->text() == title)
            return item;
    }
    return nullptr;
}

// What the panel writes into the live picture's filters.
TEST(ColorCorrectionPanel, MatrixAndGammaFollowTheSwitch) {
    // The texture is declared before the panel, so the panel, whose provider captures it by
    // reference, is destroyed first.
    DXPreviewTexture texture(QStringLiteral("Live"));
    FWTSidebarRecordingColorCorrectionController panel;
    panel.setPreviewTextureProvider([&] { return &texture; });
    // These values are stored while the switch is off and only reach the texture once it is on.
    panel.setRedFactor(1.2);
    panel.setSaturationFactor(0.0);
    panel.setGammaFactor(0.8);
    // Off: identity and gamma 1, whatever is stored.
    panel.updateColorCorrection();
    // The reference identity is the matrix built with all four factors at 1.
    const auto identity = imaging::colorCorrectionMatrix(1, 1, 1, 1);
    EXPECT_EQ(texture.colorCorrectionMatrix(), identity);
    EXPECT_EQ(texture.gammaPower(), 1.0);
    // On with saturation 0: grey rows, whatever the tint.
    panel.setEnableColorCorrection(true);
    const auto grey = texture.colorCorrectionMatrix();
    // With saturation 0, every row carries the luma weights 0.299, 0.587 and 0.114, so the red
    // factor of 1.2 no longer shows.
    for (const auto& row : {grey.red, grey.green, grey.blue}) {
        EXPECT_FLOAT_EQ(row.x, 0.299f);
        EXPECT_FLOAT_EQ(row.y, 0.587f);
        EXPECT_FLOAT_EQ(row.z, 0.114f);
    }
    EXPECT_EQ(texture.gammaPower(), 0.8);
    // A gamma of 0 or less leaves the picture's gamma alone.
    panel.setGammaFactor(0.0);
    EXPECT_EQ(texture.gammaPower(), 1.0);
    panel.setGammaFactor(-1.0);
    EXPECT_EQ(texture.gammaPower(), 1.0);
}

TEST(ColorCorrectionPanel, PresetsAndResets) {
    DXPreviewTexture texture(QStringLiteral("Live"));
    FWTSidebarRecordingColorCorrectionController panel;
    panel.setPreviewTextureProvider([&] { return &texture; });
    panel.setEnableColorCorrection(true);
    EXPECT_EQ(panel.tintButtonTitle(), QStringLiteral("Neutral"));
    QAction* warm = nullptr;
    // Unlike itemTitled, this loop keeps the last action titled "Warm".
    for (QAction* item : panel.actionMenu()->actions()) {
        if (item->text() == QStringLiteral("Warm"))
            warm = item;
    }
    ASSERT_TRUE(warm);
    // Applying the action checks it, records it as the selected item, sets blue to 0.85 and
    // retitles the tint button.
    panel.applyPresetAction(warm);
    EXPECT_TRUE(warm->isChecked());
    EXPECT_EQ(panel.selectedPresetMenuItem(), warm);
    EXPECT_DOUBLE_EQ(panel.blueFactor(), 0.85);
    EXPECT_EQ(panel.tintButtonTitle(), QStringLiteral("Orange Tint"));
    // Moving the saturation afterwards leaves the preset.
    panel.setSaturationFactor(1.3);
    EXPECT_FALSE(warm->isChecked());
    EXPECT_EQ(panel.selectedPresetMenuItem(), nullptr);
    // The reset brings back the neutral factors. Because the switch is still on, the texture
    // receives the identity matrix again.
    panel.resetAllSettings();
    EXPECT_EQ(panel.tintButtonTitle(), QStringLiteral("Neutral"));
    EXPECT_DOUBLE_EQ(panel.saturationFactor(), 1.0);
    EXPECT_EQ(texture.colorCorrectionMatrix(), imaging::colorCorrectionMatrix(1, 1, 1, 1));
}

// Each test gets a new panel, created in SetUp once the texture member exists. The texture is
// declared first, so it outlives the panel.
class TiltShiftPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        panel = std::make_unique<FWTSidebarRecordingTiltShiftController>(true);
        panel->setPreviewTextureProvider([this] { return &texture; });
    }
    // One pass of the event loop. The tilt-shift panel holds its changes back until then.
    void turn() { QCoreApplication::processEvents(); }
    DXPreviewTexture texture{QStringLiteral("Live")};
    std::unique_ptr<FWTSidebarRecordingTiltShiftController> panel;
};

// The filters never see unset values: before any state or preset the panel holds the
// default preset's.
TEST_F(TiltShiftPanelTest, StartsFromTheDefaultPresetsValues) {
    const FWTPresets::PresetPtr defaults = FWTTiltShiftPresets::sharedPresets().defaultPreset();
    ASSERT_TRUE(defaults);
    panel->setTiltShiftEnabled(true);
    // doTiltShift is set on the texture at once; the settings themselves arrive after the turn.
    EXPECT_TRUE(texture.doTiltShift());
    turn();
    const imaging::TiltShiftSettings s = texture.tiltShiftSettings();
    EXPECT_DOUBLE_EQ(s.saturation, defaults->objectForKey(FWTTiltShiftSaturationKey).toDouble());
    EXPECT_DOUBLE_EQ(s.contrast, defaults->objectForKey(FWTTiltShiftContrastKey).toDouble());
    EXPECT_DOUBLE_EQ(s.sharpenIntensity, defaults->objectForKey(FWTTiltShiftIntensityKey).toDouble());
    EXPECT_FLOAT_EQ(s.sharpenRadiusFactor, defaults->objectForKey(FWTTiltShiftRadiusKey).toFloat());
    EXPECT_EQ(s.vector1.x, 1.0);
}

TEST_F(TiltShiftPanelTest, ChangesReachTheFiltersOncePerTurn) {
    panel->setTiltShiftEnabled(true);
    turn();
    // Two changes in one turn leave the update pending and the texture untouched. After the turn,
    // both arrive together.
    panel->setSaturationValue(2.0);
    panel->setContrastValue(1.5);
    EXPECT_TRUE(panel->isUpdatePending());
    EXPECT_NE(texture.tiltShiftSettings().saturation, 2.0);
    turn();
    EXPECT_FALSE(panel->isUpdatePending());
    EXPECT_EQ(texture.tiltShiftSettings().saturation, 2.0);
    EXPECT_EQ(texture.tiltShiftSettings().contrast, 1.5);
}

TEST_F(TiltShiftPanelTest, APresetFromTheMenuAppliesAtOnceAndALaterChangeLeavesIt) {
    panel->setTiltShiftEnabled(true);
    turn();
    int presetNotices = 0;
    QObject observer;
    // Counts only PresetDidChange notifications whose sender is this panel.
    platform::NotificationCenter::defaultCenter().addObserver(
        &observer, FWTSidebarRecordingTiltShiftControllerPresetDidChange, panel.get(),
        [&](const platform::Notification&) { ++presetNotices; });
    QAction* dream = itemTitled(panel->actionMenu(), QStringLiteral("Dream"));
    ASSERT_TRUE(dream);
    // A menu preset posts one notification and reaches the texture immediately (blur distance
    // 2.0). It also moves vectorOne to (0.1, 0.5).
    panel->applyPresetAction(dream);
    EXPECT_EQ(presetNotices, 1);
    EXPECT_TRUE(dream->isChecked());
    EXPECT_EQ(texture.tiltShiftSettings().blurDistance, 2.0); // no event-loop turn needed
    EXPECT_EQ(panel->vectorOne(), QPointF(0.1, 0.5));
    turn();
    // The deferred update on the next turn does not count as a change that leaves the preset.
    EXPECT_TRUE(dream->isChecked());
    panel->setSaturationValue(0.7);
    turn();
    EXPECT_FALSE(dream->isChecked());
    EXPECT_EQ(panel->selectedPresetMenuItem(), nullptr);
    // The observer is removed before it and the captured counter go out of scope.
    platform::NotificationCenter::defaultCenter().removeObserver(&observer);
}

TEST_F(TiltShiftPanelTest, APresetLackingAValueTakesTheDefaults) {
    FWTTiltShiftPresets& store = FWTTiltShiftPresets::sharedPresets();
    // Set to 17 so the test shows that the preset's missing radius takes the default preset's
    // value rather than keeping 17.
    panel->setRadiusValue(17);
    panel->applySettingsFromPreset(store.makePreset({{FWTTiltShiftSaturationKey, 0.4}}));
    EXPECT_EQ(panel->saturationValue(), 0.4);
    EXPECT_EQ(panel->radiusValue(), store.defaultPreset()->objectForKey(FWTTiltShiftRadiusKey).toDouble());
}

TEST_F(TiltShiftPanelTest, TheMenuListsFactoryPresetsThenTheCommands) {
    QStringList titles;
    for (QAction* item : panel->actionMenu()->actions())
        titles << (item->isSeparator() ? QStringLiteral("—") : item->text());
    EXPECT_EQ(titles.mid(0, 5), (QStringList{"Default", "Dream", "Miniature", "Strong", "—"}));
    // Eight entries in all: four presets, a separator, and three entries after it.
    EXPECT_EQ(titles.size(), 8);
}

TEST_F(TiltShiftPanelTest, InvalidHardwareKeepsTheEffectOff) {
    // Built with false, the panel keeps the texture's effect off even though its stored state says
    // enabled, and it hides its sliders.
    FWTSidebarRecordingTiltShiftController weak(false);
    weak.setPreviewTextureProvider([this] { return &texture; });
    weak.restoreFromDict({{weak.stateStorageKey(), QVariantMap{{"Is Tilt Shift Enabled", true}}}});
    EXPECT_TRUE(weak.isTiltShiftEnabled());
    EXPECT_FALSE(texture.doTiltShift());
    // Calls view() so the view exists before updateUserInterfaceSettings and sliders() are used.
    weak.view();
    weak.updateUserInterfaceSettings();
    EXPECT_FALSE(weak.sliders().first()->isVisibleTo(weak.view()));
}

TEST_F(TiltShiftPanelTest, CommandDoubleClickResetsASlider) {
    panel->view();
    // Index 2 is taken here as the contrast slider.
    FWTSlider* contrast = panel->sliders().at(2);
    panel->setContrastValue(2.2);
    // A plain double-click keeps the value. Qt reports the Command key on macOS as
    // ControlModifier, which is what triggers the reset to the default preset's contrast.
    QTest::mouseDClick(contrast, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_NE(panel->contrastValue(),
              FWTTiltShiftPresets::sharedPresets().defaultPreset()->objectForKey(FWTTiltShiftContrastKey).toDouble());
    panel->setContrastValue(2.2);
    QTest::mouseDClick(contrast, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
    EXPECT_EQ(panel->contrastValue(),
              FWTTiltShiftPresets::sharedPresets().defaultPreset()->objectForKey(FWTTiltShiftContrastKey).toDouble());
}

TEST_F(TiltShiftPanelTest, StateKeepsTheVectorsAsStrings) {
    panel->setVectorOne(QPointF(0.25, 0.125));
    panel->setVectorTwo(QPointF(0.75, 0.5));
    panel->setBlurDistance(2.5);
    QVariantMap state;
    // State is written under stateStorageKey. Vectors are stored as "[x y]" strings and the blur
    // distance as a number.
    panel->saveToDict(state);
    const QVariantMap entry = state.value(panel->stateStorageKey()).toMap();
    EXPECT_EQ(entry.value(FWTTiltShiftVectorOneKey).toString(), QStringLiteral("[0.25 0.125]"));
    EXPECT_EQ(entry.value(FWTTiltShiftBlurDistanceKey).toDouble(), 2.5);
    FWTSidebarRecordingTiltShiftController other(true);
    int loaded = 0;
    QObject observer;
    platform::NotificationCenter::defaultCenter().addObserver(&observer,
                                                              FWTSidebarRecordingTiltShiftControllerSettingsDidLoad,
                                                              &other, [&](const platform::Notification&) { ++loaded; });
    // Restoring parses the strings back into points and posts SettingsDidLoad once.
    other.restoreFromDict(state);
    EXPECT_EQ(other.vectorOne(), QPointF(0.25, 0.125));
    EXPECT_EQ(other.vectorTwo(), QPointF(0.75, 0.5));
    EXPECT_EQ(loaded, 1);
    // Text that is not a vector leaves the value alone.
    QPointF v;
    // A single number and the braced, comma form are both rejected, with false returned.
    EXPECT_FALSE(FWTSidebarRecordingTiltShiftController::parseVectorString(QStringLiteral("[0.5]"), &v));
    EXPECT_FALSE(FWTSidebarRecordingTiltShiftController::parseVectorString(QStringLiteral("{0.5, 0.5}"), &v));
    platform::NotificationCenter::defaultCenter().removeObserver(&observer);
}

} // namespace
