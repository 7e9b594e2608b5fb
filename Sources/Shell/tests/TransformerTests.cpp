#include "DXKeyTexts.h"
#include "DXLastComponentStringTransformer.h"
#include "DXStringPathToIconTransformer.h"
#include "FWTValueTransformerRegestry.h"
#include "OffscreenPlatform.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QSet>
#include <QTemporaryDir>

using namespace platform;

namespace {

TEST(Transformers, LastComponentBothWays) {
    DXLastComponentStringTransformer transformer;
    // Rows cover the edge cases. A trailing slash is dropped ("a/b/" gives "b"), the root stays
    // "/", "~" is not expanded, and a null string and an invalid QVariant pass through unchanged.
    const std::pair<QVariant, QVariant> rows[] = {
        {QStringLiteral("/Users/a/b.app"), QStringLiteral("b.app")},
        {QStringLiteral("b.app"), QStringLiteral("b.app")},
        {QStringLiteral("/"), QStringLiteral("/")},
        {QStringLiteral("/usr"), QStringLiteral("usr")},
        {QStringLiteral("a/b/"), QStringLiteral("b")},
        {QStringLiteral("~/Movies/Clip.mov"), QStringLiteral("Clip.mov")},
        {QString(), QString()},
        {QVariant(), QVariant()},
    };
    for (const auto& [in, out] : rows) {
        EXPECT_EQ(transformer.transformedValue(in), out) << in.toString().toStdString();
    }
    // The transformer is one-way: reverse transformation answers an invalid QVariant.
    EXPECT_FALSE(transformer.allowsReverseTransformation());
    EXPECT_FALSE(transformer.reverseTransformedValue(QStringLiteral("b.app")).isValid());
}

TEST(Transformers, PathToIconBothWays) {
    DXStringPathToIconTransformer transformer;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("clip.mov"));
    // An empty file is enough, since the row for a missing path shows that existence alone
    // decides.
    QFile(file).open(QIODevice::WriteOnly);
    // Each row gives an input and whether an icon is expected. A relative path, a missing file and
    // an invalid QVariant all give an invalid result.
    const std::pair<QVariant, bool> rows[] = {
        {file, true},
        {QStringLiteral("~"), true},         // "~" counts as absolute
        {QStringLiteral("clip.mov"), false}, // relative
        {dir.filePath(QStringLiteral("missing")), false},
        {QVariant(), false},
    };
    for (const auto& [in, icon] : rows) {
        const QVariant out = transformer.transformedValue(in);
        EXPECT_EQ(out.isValid(), icon) << in.toString().toStdString();
        if (icon) {
            // The icon is 16 by 16 in device-independent units, whatever the device pixel ratio.
            EXPECT_EQ(out.value<QPixmap>().deviceIndependentSize().toSize(), QSize(16, 16));
        }
    }
    EXPECT_FALSE(transformer.allowsReverseTransformation());
    EXPECT_FALSE(transformer.reverseTransformedValue(file).isValid());
}

// Stand-ins for the classes other areas provide.
class Constant : public ValueTransformer {
public:
    explicit Constant(QVariant value) : m_value(std::move(value)) {}
    // Answers its fixed value for any input. Here that value is a class name, so a looked-up
    // transformer shows which class it was built for.
    QVariant transformedValue(const QVariant&) const override { return m_value; }

private:
    QVariant m_value;
};

class Configured : public ValueTransformer {
public:
    // Answers its parameter map, so the test can read how each instance was configured.
    explicit Configured(QVariantMap parameters) : parameters(std::move(parameters)) {}
    QVariant transformedValue(const QVariant&) const override { return parameters; }
    QVariantMap parameters;
};

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        ValueTransformer::resetRegistryForTesting();
        FWTValueTransformerRegestry::resetForTesting();
    }
    void TearDown() override {
        ValueTransformer::resetRegistryForTesting();
        FWTValueTransformerRegestry::resetForTesting();
    }
};

TEST_F(Registry, TwentyNamesFromTheirClasses) {
    for (const auto& entry : FWTValueTransformerRegestry::entries()) {
        // Only entries without parameters get a Constant factory. Entries with parameters are
        // built by the configurable factory registered below.
        if (entry.parameters.isEmpty()) {
            const QString className = entry.className;
            ValueTransformer::registerTransformerClass(className,
                                                       [className] { return std::make_shared<Constant>(className); });
        }
    }
    FWTValueTransformerRegestry::registerConfigurableTransformerClass(
        QStringLiteral("FWTCenteredDefaultValueTransformer"),
        [](const QVariantMap& parameters) { return std::make_shared<Configured>(parameters); });

    // Answers the registered names in registry order. With every class known there are 20: index
    // 0, index 8 and index 19 are checked.
    const QStringList registered = FWTValueTransformerRegestry::FWTRegsiterValueTransformer();
    ASSERT_EQ(registered.size(), 20);
    EXPECT_EQ(registered.value(0), QStringLiteral("FWTInvertAlphaTransformer"));
    EXPECT_EQ(registered.value(8), QStringLiteral("DXKeyCodeTransformer"));
    EXPECT_EQ(registered.value(19), QStringLiteral("FWTTiltShiftRadiusValueTransformer"));

    // Names that differ from their classes.
    EXPECT_EQ(ValueTransformer::valueTransformer(QStringLiteral("FWTPASPIDToNameTransformer"))->transformedValue({}),
              QStringLiteral("FWTPASPSettingIDToNameTransformer"));
    EXPECT_EQ(ValueTransformer::valueTransformer(QStringLiteral("FWTPASPIDIsCustomTransformer"))->transformedValue({}),
              QStringLiteral("FWTPASPSettingIDIsCustomTransformer"));
    // Our own classes are the real ones.
    EXPECT_EQ(ValueTransformer::valueTransformer(QStringLiteral("DXLastComponentStringTransformer"))
                  ->transformedValue(QStringLiteral("/a/b")),
              QStringLiteral("b"));

    // Five separately configured instances (single-precision parameters).
    const struct {
        // The parameters are single-precision, so the columns are floats. EXPECT_EQ then compares
        // toFloat results exactly, for example against 0.1f.
        const char* name;
        float minimum, maximum, defaultValue;
    } centred[] = {
        {"FWTTiltShiftSaturationValueTransformer", 0, 2, 1},  {"FWTTiltShiftBrightnessValueTransformer", -1, 1, 0},
        {"FWTTiltShiftContrastValueTransformer", 0.1f, 3, 1}, {"FWTTiltShiftIntensityValueTransformer", 0, 1, 0.5f},
        {"FWTTiltShiftRadiusValueTransformer", 0, 60, 30},
    };
    QList<ValueTransformer*> instances;
    for (const auto& row : centred) {
        auto transformer = ValueTransformer::valueTransformer(QString::fromLatin1(row.name));
        ASSERT_TRUE(transformer) << row.name;
        instances << transformer.get();
        const QVariantMap parameters = transformer->transformedValue({}).toMap();
        EXPECT_EQ(parameters.value("minimumValue").toFloat(), row.minimum) << row.name;
        EXPECT_EQ(parameters.value("maximumValue").toFloat(), row.maximum) << row.name;
        EXPECT_EQ(parameters.value("defaultValue").toFloat(), row.defaultValue) << row.name;
    }
    // Five distinct pointers show that each name got its own configured instance, not a shared
    // one.
    EXPECT_EQ(QSet<ValueTransformer*>(instances.begin(), instances.end()).size(), 5);
}

TEST_F(Registry, UnknownClassesLeaveTheirNamesUnregistered) {
    // Nothing is registered beforehand, so only the three DX classes, which the registry can build
    // itself, come out. Names whose class is unknown stay out of the name table and look up as
    // null.
    const QStringList registered = FWTValueTransformerRegestry::FWTRegsiterValueTransformer();
    EXPECT_EQ(registered,
              (QStringList{QStringLiteral("DXKeyCodeTransformer"), QStringLiteral("DXLastComponentStringTransformer"),
                           QStringLiteral("DXStringPathToIconTransformer")}));
    EXPECT_FALSE(ValueTransformer::valueTransformer(QStringLiteral("FWTInvertAlphaTransformer")));
    EXPECT_FALSE(ValueTransformer::valueTransformer(QStringLiteral("FWTTiltShiftRadiusValueTransformer")));
}

} // namespace
