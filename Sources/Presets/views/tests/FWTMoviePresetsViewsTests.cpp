#include "FWTMoviePresetsViews.h"

#include "FWTPASPSettingIDToNameTransformer.h"
#include "TestEnvironment.h"
#include "UserDefaults.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

QString saveShot(QWidget* view, const QString& name) {
    view->show();
    const QString path = platform::testing::artifactsDir("Presets") + "/" + name;
    const QImage image = view->grab().toImage();
    EXPECT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(path));
    return path;
}

} // namespace

TEST(FWTMoviePresetsViews, CompletePresetShowsItsSummaryAndCustomizedShowsEditors) {
    FWTPASPSettingIDToNameTransformer::registerTransformers();
    FWTMoviePresets model;
    FWTMoviePresetsViews views(&model);
    QWidget* accessory = views.savePanelAccessoryView();
    ASSERT_TRUE(accessory);

    // A complete factory preset: summary lines only, no editors.
    const auto hdv = model.moviePresetForID("com.draxo.framewright.preset.hdv.25");
    ASSERT_TRUE(hdv);
    views.setSelectedDocumentPreset(hdv);
    const QString summary = views.selectedDocumentSetting()->objectForKey("TempDescription").toString();
    EXPECT_TRUE(summary.contains("Resolution: 1440x1080")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("Pixel Aspect Ratio: HDV 1080 Anamorphic (4:3)")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("Frame Rate: 25")) << summary.toStdString();
    EXPECT_FALSE(views.presetResolutionView()->isVisibleTo(accessory));
    EXPECT_FALSE(views.presetErrorView()->isVisibleTo(accessory));
    EXPECT_EQ(hdv->objectForKey("TempDescription"), QVariant()); // the list entry is untouched
    const int completeHeight = accessory->height();
    const QString first = saveShot(accessory, "preset-views-hdv.png");

    // The customised entry: editors with their defaults, the error and help views.
    const auto customized = views.moviePresetsModel()->activeMoviePresets();
    QComboBox* popUp = accessory->findChild<QComboBox*>("MoviePresets");
    ASSERT_TRUE(popUp);
    popUp->setCurrentIndex(popUp->count() - 1);
    emit popUp->activated(popUp->count() - 1);
    FWTMoviePreset* setting = views.selectedDocumentSetting();
    ASSERT_TRUE(setting);
    EXPECT_EQ(setting->objectForKey("ID"), "com.draxo.framewright.preset.userdefined");
    EXPECT_EQ(setting->objectForKey("Width"), 320);
    EXPECT_EQ(setting->objectForKey("Height"), 280);
    EXPECT_EQ(setting->objectForKey("FrameRate"), 10);
    EXPECT_EQ(setting->objectForKey("StartTimeCode"), "00:00:00:00");
    EXPECT_TRUE(views.presetResolutionView()->isVisibleTo(accessory));
    EXPECT_TRUE(views.presetTimecodeView()->isVisibleTo(accessory));
    EXPECT_TRUE(views.presetErrorView()->isVisibleTo(accessory));
    EXPECT_GT(accessory->height(), completeHeight);
    EXPECT_EQ(views.presetResolutionView()->findChild<QSpinBox*>("Width")->value(), 320);

    // An edit goes into the private copy and is validated there.
    views.presetResolutionView()->findChild<QSpinBox*>("Width")->setValue(0);
    EXPECT_EQ(setting->objectForKey("Error"), "Width cannot be negative or zero.");
    EXPECT_EQ(views.presetErrorView()->findChild<QLabel*>("Error")->text(), "Width cannot be negative or zero.");
    const QString second = saveShot(accessory, "preset-views-customized.png");
    EXPECT_NE(QImage(first).size(), QImage(second).size());
}

TEST(FWTMoviePresetsViews, DefaultsComeFromTheUserDefaultsFirst) {
    auto& d = platform::UserDefaults::standardUserDefaults();
    d.setObject(1280, "Width");
    d.setObject(24, "FrameRate");
    FWTMoviePresets model;
    FWTMoviePresetsViews views(&model);
    views.setSelectedDocumentPreset(model.activeMoviePresets().last());
    EXPECT_EQ(views.selectedDocumentSetting()->objectForKey("Width"), 1280);
    EXPECT_EQ(views.selectedDocumentSetting()->objectForKey("Height"), 280);
    EXPECT_EQ(views.selectedDocumentSetting()->objectForKey("FrameRate"), 24);
    d.removeObjectForKey("Width");
    d.removeObjectForKey("FrameRate");

    FWTMoviePreset suggested({{"SuggestedFrameRate", 15}});
    views.checkDefaultValue(10, "FrameRate", &suggested);
    EXPECT_EQ(suggested.objectForKey("FrameRate"), 15);
}

TEST(FWTMoviePresetsViews, DocumentSettingsViewShowsTheSettingsOfTheDocument) {
    FWTMoviePresets model;
    FWTMoviePresetsViews views(&model);
    views.setSelectedDocumentSetting(model.moviePresetForID("com.draxo.framewright.preset.pal.4x3").get());
    std::unique_ptr<QWidget> view(views.documentSettingsView());
    EXPECT_TRUE(views.presetAspectRatioView()->isVisibleTo(view.get()));
    EXPECT_TRUE(views.presetTimecodeView()->isVisibleTo(view.get()));
    EXPECT_LT(view->height(), 600);
    saveShot(view.get(), "document-settings-pal.png");
    views.cleanup();
    view.reset(); // the sheet closes first; the views outlive it safely
}
