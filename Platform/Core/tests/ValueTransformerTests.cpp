// The value-transformer registry and the built-in transformers.
#include "ValueTransformer.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QObject>

using namespace platform;

namespace {

// Test transformer that doubles integers and halves them in reverse. An invalid value passes
// through unchanged.
class Doubler : public ValueTransformer {
public:
    QVariant transformedValue(const QVariant& v) const override { return v.isValid() ? QVariant(v.toInt() * 2) : v; }
    bool allowsReverseTransformation() const override { return true; }
    QVariant reverseTransformedValue(const QVariant& v) const override {
        // Integer division, so reversing an odd value loses the remainder: 5 gives 2.
        return v.isValid() ? QVariant(v.toInt() / 2) : v;
    }
};

class ValueTransformerRegistry : public ::testing::Test {
protected:
    // Runs after every registry test so its registrations don't reach later tests.
    void TearDown() override { ValueTransformer::resetRegistryForTesting(); }
};

struct BuiltInCase {
    const char* name;
    QString transformer;
    QVariant input;
    QVariant expected;
    // ctest lists the case by its name, not by its bytes.
    friend void PrintTo(const BuiltInCase& c, std::ostream* os) { *os << c.name; }
};

// Each BuiltInCase row becomes one test instance.
class BuiltInTransformers : public ::testing::TestWithParam<BuiltInCase> {};

} // namespace

TEST_P(BuiltInTransformers, Transform) {
    const BuiltInCase& c = GetParam();
    // Looks up a built-in by its name constant, which the registry must hold without any
    // registration in the test.
    auto transformer = ValueTransformer::valueTransformer(c.transformer);
    ASSERT_TRUE(transformer);
    EXPECT_EQ(transformer->transformedValue(c.input), c.expected);
}

// The name-generator lambda uses each row's name as the test name, so names must be unique and
// valid as test names.
INSTANTIATE_TEST_SUITE_P(Table, BuiltInTransformers,
                         ::testing::Values(BuiltInCase{"NegateTrue", NegateBooleanTransformerName, true, false},
                                           BuiltInCase{"NegateFalse", NegateBooleanTransformerName, false, true},
                                           BuiltInCase{"NegateNumber", NegateBooleanTransformerName, 3, false},
                                           BuiltInCase{"NegateZero", NegateBooleanTransformerName, 0, true},
                                           BuiltInCase{"NegateNil", NegateBooleanTransformerName, QVariant(), true},
                                           BuiltInCase{"IsNilNil", IsNilTransformerName, QVariant(), true},
                                           BuiltInCase{"IsNilNullObject", IsNilTransformerName,
                                                       QVariant::fromValue<QObject*>(nullptr), true},
                                           BuiltInCase{"IsNilZero", IsNilTransformerName, 0, false},
                                           BuiltInCase{"IsNilEmptyText", IsNilTransformerName, QString(), false},
                                           BuiltInCase{"IsNotNilNil", IsNotNilTransformerName, QVariant(), false},
                                           BuiltInCase{"IsNotNilText", IsNotNilTransformerName, QString("x"), true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ValueTransformerRegistry, BuiltInsAndTheirReverse) {
    auto negate = ValueTransformer::valueTransformer(NegateBooleanTransformerName);
    ASSERT_TRUE(negate);
    EXPECT_TRUE(negate->allowsReverseTransformation());
    EXPECT_EQ(negate->reverseTransformedValue(true), QVariant(false));
    // IsNil and IsNotNil only work forwards.
    EXPECT_FALSE(ValueTransformer::valueTransformer(IsNilTransformerName)->allowsReverseTransformation());
    EXPECT_FALSE(ValueTransformer::valueTransformer(IsNotNilTransformerName)->allowsReverseTransformation());
    // Pins the string behind the constant.
    EXPECT_EQ(NegateBooleanTransformerName, "NSNegateBoolean");
}

TEST_F(ValueTransformerRegistry, RegisterReplaceAndRemoveByName) {
    EXPECT_EQ(ValueTransformer::valueTransformer("Doubler"), nullptr);
    auto first = std::make_shared<Doubler>();
    ValueTransformer::setValueTransformer(first, "Doubler");
    EXPECT_EQ(ValueTransformer::valueTransformer("Doubler"), first);
    EXPECT_TRUE(ValueTransformer::valueTransformerNames().contains("Doubler"));
    auto second = std::make_shared<Doubler>();
    ValueTransformer::setValueTransformer(second, "Doubler");
    EXPECT_EQ(ValueTransformer::valueTransformer("Doubler"), second);
    // Setting nullptr removes the name.
    ValueTransformer::setValueTransformer(nullptr, "Doubler");
    EXPECT_EQ(ValueTransformer::valueTransformer("Doubler"), nullptr);
}

TEST_F(ValueTransformerRegistry, ClassNamesMakeOneSharedInstanceOnFirstLookUp) {
    int made = 0;
    ValueTransformer::registerTransformerClass("DoublerClass", [&] {
        ++made;
        return std::make_shared<Doubler>();
    });
    // A class registration is not listed among the names until something looks it up.
    EXPECT_FALSE(ValueTransformer::valueTransformerNames().contains("DoublerClass"));
    auto a = ValueTransformer::valueTransformer("DoublerClass");
    auto b = ValueTransformer::valueTransformer("DoublerClass");
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    // The factory ran once, and both lookups share its instance.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(a->transformedValue(4).toInt(), 8);
    // A factory that cannot make its transformer leaves the name unregistered.
    ValueTransformer::registerTransformerClass("Broken", [] { return nullptr; });
    EXPECT_EQ(ValueTransformer::valueTransformer("Broken"), nullptr);
}
