// Key-value coding and change announcements of platform::Object.
#include "KvoTestModels.h"

#include <gtest/gtest.h>

using namespace platform;
using kvotest::Movie;
using kvotest::Plain;
using kvotest::Record;
using kvotest::Track;

// Key-value coding tests on the model objects; a key maps to its Qt property by name.
TEST(ObjectKeyValueCoding, ReadsAndWritesPropertiesByKey) {
    Movie movie;
    EXPECT_TRUE(movie.setValue("frameCount", 12));
    EXPECT_EQ(movie.frameCount(), 12);
    EXPECT_EQ(movie.value("frameCount").toInt(), 12);
    // Values are converted to the property's type.
    EXPECT_TRUE(movie.setValue("frameView", QString("4")));
    EXPECT_EQ(movie.frameView(), 4);
}

TEST(ObjectKeyValueCoding, UnknownKeysAndReadOnlyKeysFail) {
    Movie movie;
    // An unknown key fails and reads invalid. isMovieAtStart has no WRITE accessor, so writing it
    // fails too.
    EXPECT_FALSE(movie.setValue("noSuchKey", 1));
    EXPECT_FALSE(movie.value("noSuchKey").isValid());
    EXPECT_FALSE(movie.setValue("isMovieAtStart", false));
}

TEST(ObjectKeyValueCoding, NilForAScalarGoesToSetNilValueForKey) {
    Track track;
    ASSERT_TRUE(track.playbackEnabled());
    // Returns true even though the write is routed to setNilValueForKey instead of the property.
    EXPECT_TRUE(track.setValue("playbackEnabled", QVariant()));
    EXPECT_FALSE(track.playbackEnabled());
    // A nil object pointer is nil too, and a non-scalar takes nil as an empty value.
    track.setName("a");
    EXPECT_TRUE(track.setValue("name", QVariant()));
    EXPECT_EQ(track.name(), QString());
}

TEST(ObjectKeyValueCoding, KeyPathsCrossObjectsAndDictionaries) {
    Movie movie;
    Track track;
    track.setName("sound");
    movie.setTrack(&track);
    EXPECT_EQ(movie.valueForKeyPath("track.name").toString(), "sound");
    EXPECT_TRUE(movie.setValueForKeyPath("track.volume", 0.25));
    EXPECT_DOUBLE_EQ(track.volume(), 0.25);

    Record record;
    // Nested QVariantMaps are walked key by key. A missing intermediate key ends the path with an
    // invalid value rather than failing loudly.
    record.setValue("settings", QVariantMap{{"grid", QVariantMap{{"spacing", 8}}}});
    EXPECT_EQ(record.valueForKeyPath("settings.grid.spacing").toInt(), 8);
    EXPECT_FALSE(record.valueForKeyPath("settings.missing.spacing").isValid());

    // A nil middle object ends the path with nil; setting through it fails.
    movie.setTrack(nullptr);
    EXPECT_FALSE(movie.valueForKeyPath("track.name").isValid());
    EXPECT_FALSE(movie.setValueForKeyPath("track.name", "x"));
}

TEST(ObjectKeyValueCoding, PlainObjectsAnswerTheirProperties) {
    Plain plain;
    // Free functions give the same key access to any QObject through its properties.
    EXPECT_TRUE(setValueForKey(&plain, "value", 7));
    EXPECT_EQ(plain.value(), 7);
    EXPECT_EQ(valueForKey(&plain, "value").toInt(), 7);
    Plain child;
    child.setText("inner");
    plain.setChild(&child);
    EXPECT_EQ(valueForKeyPath(&plain, "child.text").toString(), "inner");
}

TEST(ObjectKeyValueCoding, DynamicKeysThroughOverrides) {
    Record record;
    EXPECT_TRUE(record.setValue("Width", 640));
    EXPECT_EQ(record.value("Width").toInt(), 640);
    // Record's own override handles nil by removing the key.
    record.setValue("Width", QVariant());
    EXPECT_FALSE(record.value("Width").isValid());
}

TEST(ObjectAnnouncements, DependentKeysAreTransitiveAndDeclaredOnce) {
    Movie movie;
    // keysAffecting lists the direct declaration. dependentKeys goes the other way and is
    // transitive: frameView reaches isMovieAtStart directly and startLabel through it.
    EXPECT_EQ(movie.keysAffecting("isMovieAtStart"), (QStringList{"frameCount", "frameView"}));
    EXPECT_EQ(movie.dependentKeys("frameView"), (QStringList{"isMovieAtStart", "startLabel"}));
    EXPECT_TRUE(movie.dependentKeys("track").isEmpty());
}

TEST(ObjectAnnouncements, KeyChangedForTheKeyAndItsDependents) {
    Movie movie;
    QStringList keys;
    QObject::connect(&movie, &Object::keyChanged, [&](const QString& key) { keys << key; });
    movie.setFrameView(3);
    // The changed key is announced first, then its dependents in chain order.
    EXPECT_EQ(keys, (QStringList{"frameView", "isMovieAtStart", "startLabel"}));

    // The common setter announces only real changes.
    keys.clear();
    movie.setFrameView(3);
    EXPECT_TRUE(keys.isEmpty());
}

TEST(ObjectAnnouncements, NilValues) {
    EXPECT_TRUE(isNil(QVariant()));
    // A null QObject pointer wrapped in a QVariant counts as nil, while 0 and an empty string do
    // not.
    EXPECT_TRUE(isNil(QVariant::fromValue<QObject*>(nullptr)));
    EXPECT_FALSE(isNil(QVariant(0)));
    EXPECT_FALSE(isNil(QVariant(QString())));
    QObject object;
    EXPECT_EQ(objectFromValue(QVariant::fromValue(&object)), &object);
    EXPECT_EQ(objectFromValue(QVariant(5)), nullptr);

    // Numbers are the scalar types; text, nil and objects are not.
    for (const QVariant& number : {QVariant(true), QVariant(-3), QVariant(7u), QVariant(qint64(1) << 40),
                                   QVariant(2.5f), QVariant(0.25), QVariant::fromValue<short>(4)})
        EXPECT_TRUE(isNumberValue(number)) << number.typeName();
    // An int variant built from its type alone, numeric text, nil and an object pointer are all
    // rejected.
    for (const QVariant& other :
         {QVariant(), QVariant(QStringLiteral("3")), QVariant(QMetaType(QMetaType::Int)), QVariant::fromValue(&object)})
        EXPECT_FALSE(isNumberValue(other)) << other.typeName();
}
