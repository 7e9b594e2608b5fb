// bind(): one- and two-way bindings, transformers, placeholders, no echoes, handle lifetime.
#include "Binding.h"
#include "KeyPathObserver.h"
#include "KvoTestModels.h"
#include "ValueTransformer.h"

#include <gtest/gtest.h>

using namespace platform;
using kvotest::Movie;
using kvotest::Plain;
using kvotest::Record;
using kvotest::Track;

// The label takes the model's value when bound and again on each change. Writing the label does
// not go back, so frameCount stays 4.
TEST(Binding, OneWayFollowsTheModelOnly) {
    Movie movie;
    movie.setFrameCount(3);
    Plain label;
    Observation binding = bind(&label, "value", &movie, "frameCount");
    ASSERT_TRUE(binding.isActive());
    EXPECT_EQ(label.value(), 3); // initial value
    movie.setFrameCount(4);
    EXPECT_EQ(label.value(), 4);
    label.setValue(9);
    EXPECT_EQ(movie.frameCount(), 4);
}

TEST(Binding, TwoWayWithoutEchoes) {
    Movie movie;
    Plain slider;
    // writes counts assignments to the slider. It is reset after bind so that the initial push is
    // not counted and the counts below cover only later writes.
    Observation binding = bind(&slider, "value", &movie, "frameView", BindingOptions().setTwoWay());
    slider.writes = 0;

    movie.setFrameView(5);
    EXPECT_EQ(slider.value(), 5);
    EXPECT_EQ(slider.writes, 1);

    int modelReports = 0;
    // A second observer counts the model's change reports. Exactly one report for the user's edit
    // means the binding's write did not bounce back into another model write.
    Observation counter = observe(&movie, "frameView", ObservingOption::New, [&](const Change&) { ++modelReports; });
    slider.setValue(7); // the user's edit
    EXPECT_EQ(movie.frameView(), 7);
    EXPECT_EQ(modelReports, 1);
    EXPECT_EQ(slider.writes, 2); // the edit itself; nothing written back
}

TEST(Binding, TwoWayShowsTheValueTheModelAdjusted) {
    Track track;
    Plain slider;
    Observation binding = bind(&slider, "value", &track, "zoom", BindingOptions().setTwoWay());
    EXPECT_EQ(slider.value(), 1);
    // The test expects the model to store 8 when given 20. The two-way binding then pushes the
    // stored 8 back into the slider, so the control shows the model's value and not the user's 20.
    slider.setValue(20);
    EXPECT_EQ(track.zoom(), 8);
    EXPECT_EQ(slider.value(), 8);
}

TEST(Binding, NegateBooleanBothWays) {
    // A pressed mute button means the track does not play.
    Track track;
    Plain button;
    // The negation applies both ways: playbackEnabled true shows as unchecked, false shows as
    // checked, and unchecking the button writes true back.
    Observation binding = bind(&button, "checked", &track, "playbackEnabled",
                               BindingOptions().setValueTransformerName(NegateBooleanTransformerName).setTwoWay());
    EXPECT_FALSE(button.isChecked());
    track.setPlaybackEnabled(false);
    EXPECT_TRUE(button.isChecked());
    button.setChecked(false);
    EXPECT_TRUE(track.playbackEnabled());
}

TEST(Binding, TransformerWithoutReverseKeepsTheBindingOneWay) {
    Movie movie;
    Plain box;
    // IsNotNil offers no reverse transformation, so even though setTwoWay is asked for, edits to
    // the box never reach movie.track.
    Observation binding = bind(&box, "checked", &movie, "track",
                               BindingOptions().setValueTransformerName(IsNotNilTransformerName).setTwoWay());
    EXPECT_FALSE(box.isChecked());
    Track track;
    movie.setTrack(&track);
    EXPECT_TRUE(box.isChecked());
    box.setChecked(false);
    EXPECT_EQ(movie.track(), &track);
}

TEST(Binding, NullPlaceholderForNilAlongThePath) {
    Movie movie;
    Plain label;
    Observation binding =
        bind(&label, "text", &movie, "track.name", BindingOptions().setNullPlaceholder(QString("No Track")));
    EXPECT_EQ(label.text(), "No Track");
    Track track;
    track.setName("Sound");
    movie.setTrack(&track);
    EXPECT_EQ(label.text(), "Sound");
    track.setName("Music");
    EXPECT_EQ(label.text(), "Music");
    movie.setTrack(nullptr);
    EXPECT_EQ(label.text(), "No Track");
}

TEST(Binding, ObjectTargetsAndNilForScalarKeys) {
    Record preset;
    preset.setValue("Enabled", true);
    Track track;
    // The target here is a model object rather than a control, and the binding still runs both
    // ways.
    Observation binding = bind(&track, "playbackEnabled", &preset, "Enabled", BindingOptions().setTwoWay());
    EXPECT_TRUE(track.playbackEnabled());
    preset.setValue("Enabled", QVariant()); // nil reaches the track's setNilValueForKey
    EXPECT_FALSE(track.playbackEnabled());
    track.setPlaybackEnabled(true);
    EXPECT_EQ(preset.value("Enabled"), QVariant(true));
}

TEST(Binding, UnknownTransformerLeavesTheTargetUnbound) {
    Movie movie;
    movie.setFrameCount(3);
    Plain label;
    Observation binding =
        bind(&label, "value", &movie, "frameCount", BindingOptions().setValueTransformerName("NoSuchTransformer"));
    EXPECT_FALSE(binding.isActive());
    movie.setFrameCount(4);
    EXPECT_EQ(label.value(), 0);
}

TEST(Binding, HandleLifetimeAndDeadEnds) {
    Movie movie;
    Plain slider;
    {
        Observation binding = bind(&slider, "value", &movie, "frameCount", BindingOptions().setTwoWay());
        movie.setFrameCount(2);
        EXPECT_EQ(slider.value(), 2);
    }
    // Once the handle has left its scope, neither direction is bound: the slider keeps 1 and the
    // model keeps 6.
    movie.setFrameCount(6);
    slider.setValue(1);
    EXPECT_EQ(slider.value(), 1);
    EXPECT_EQ(movie.frameCount(), 6);

    // The target dying before the handle ends nothing badly.
    auto target = std::make_unique<Plain>();
    Observation binding = bind(target.get(), "value", &movie, "frameCount", BindingOptions().setTwoWay());
    // The target is destroyed while the binding still refers to it. The model change and the
    // cancel that follow must not touch the dead object.
    target.reset();
    movie.setFrameCount(7);
    binding.cancel();
}
