/*
 * Pins the rules for action parameters and the texts around them: how colours are read and
 * written, what units and error codes are called, and which values a parameter accepts.
 * checkParamValue judges one value against one ParamMeta, while validateParams judges a whole map
 * against an action's list and also heeds conditions and required files. Both return an error code
 * that is empty on success, so EXPECT_FALSE on their result expects the value to pass. The small
 * helpers build the descriptions, and the ValidateParams fixture shares one three-parameter action
 * among its tests.
 */
#include <gtest/gtest.h>

#include <limits>

#include "pelmor/image/color.hpp"
#include "pelmor/image/imageError.hpp"
#include "pelmor/image/params.hpp"
#include "pelmor/image/validation.hpp"

namespace pelmor::image {
namespace {

// Short forms double each digit, so "#1234" reads as 0x11, 0x22, 0x33, 0x44. Alpha comes last and
// is 255 where the text has none; the hash is optional, and blanks around the text are dropped.
TEST(ColorText, ParsesTheAcceptedForms) {
    struct Case {
        const char* text;
        Color expected;
    };
    const Case cases[] = {
        {"#FFF", {255, 255, 255, 255}},
        {"fff", {255, 255, 255, 255}},
        {"  #ffffff \t", {255, 255, 255, 255}},
        {"#80FF0080", {128, 255, 0, 128}},
        {"#1234", {0x11, 0x22, 0x33, 0x44}},
        {"0a0B0c", {10, 11, 12, 255}},
    };
    for (const auto& c : cases) {
        const auto color = parseColor(c.text);
        // Stops here on a failed parse, since the lines below read through the result.
        ASSERT_TRUE(color) << c.text;
        EXPECT_EQ(color->red, c.expected.red) << c.text;
        EXPECT_EQ(color->green, c.expected.green) << c.text;
        EXPECT_EQ(color->blue, c.expected.blue) << c.text;
        EXPECT_EQ(color->alpha, c.expected.alpha) << c.text;
    }
}

// Only 3, 4, 6 or 8 digits make a colour, so 5 and 7 fail. "#12 456" has six characters after the
// hash, but a blank inside is not trimmed as one at the ends is.
TEST(ColorText, RejectsMalformedTexts) {
    for (const char* text : {"##FFF", "#12345", "#", "", "#GG0000", "#12 456", "1234567"}) {
        EXPECT_FALSE(parseColor(text)) << '"' << text << '"';
    }
}

TEST(ColorText, FormatsClampedRoundedComponents) {
    EXPECT_EQ(formatColor({255, 0, 0, 255}), "#FF0000");
    EXPECT_EQ(formatColor({255, 0, 0, 128}), "#FF000080");
    // 300 and -5 clamp to FF and 00, and 127.5 rounds up to 128, which is 80. Alpha 254.6 rounds
    // to 255 and is then left out as opaque, so rounding has to come before that choice.
    EXPECT_EQ(formatColor({300, -5, 127.5, 254.6}), "#FF0080");
    // Non-finite components are clamped like any other: infinities to the ends, NaN to 0.
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(formatColor({inf, -inf, nan, 255}), "#FF0000");
    // A NaN alpha becomes 0, which is not opaque, so it is written out.
    EXPECT_EQ(formatColor({255, 255, 255, nan}), "#FFFFFF00");
    EXPECT_EQ(formatColor(*parseColor("#abc")), "#AABBCC");
}

TEST(Units, NamesAndChoices) {
    EXPECT_EQ(unitName(Unit::Percent), "Percent");
    // Values outside the enum, on either side, give an empty name.
    EXPECT_EQ(unitName(static_cast<Unit>(7)), "");
    EXPECT_EQ(unitName(static_cast<Unit>(-1)), "");
    const std::vector<UnitAlternative> alternatives{{Unit::Percent, DoubleRange{0.1, 1000.0, {}}, 100.0}};
    // The main unit leads the list and the alternatives follow.
    EXPECT_EQ(unitChoices(Unit::Pixels, alternatives), (std::vector<std::string>{"Pixels", "Percent"}));
}

TEST(ErrorCategory, NamesAndMessages) {
    EXPECT_STREQ(imageErrorCategory().name(), "pelmor::image");
    // Plain numbers tie each message to its code's value. 0 and 99 belong to no error and share
    // the text of 13.
    const std::pair<int, const char*> messages[] = {
        {1, "Failed to load image"},
        {2, "Image operation failed"},
        {3, "Failed to save image"},
        {4, "Failed to read file"},
        {5, "Unknown action"},
        {6, "Missing parameter"},
        {7, "Invalid parameter type"},
        {8, "Parameter out of range"},
        {9, "Parameter is not a valid enum value"},
        {10, "Required parameter is empty"},
        {11, "File skipped: output already exists"},
        {12, "Failed to create output directory"},
        {13, "Unknown error"},
        {0, "Unknown error"},
        {99, "Unknown error"},
    };
    for (const auto& [value, text] : messages) {
        EXPECT_EQ(std::error_code(value, imageErrorCategory()).message(), text) << value;
    }
}

// Without a constraint, the default value is what tells the parameter's type: a default of false
// makes the int 1 a type error.
ParamMeta param(std::string name, ParamValue defaultValue, ParamConstraint constraint = {}) {
    ParamMeta meta;
    meta.name = std::move(name);
    meta.defaultValue = std::move(defaultValue);
    meta.constraint = std::move(constraint);
    return meta;
}

std::error_code code(ErrorCode value) {
    return make_error_code(value);
}

TEST(CheckParamValue, ConstraintsAndTypes) {
    struct Case {
        const char* what;
        ParamMeta meta;
        ParamValue value;
        std::error_code expected;
    };
    // The grid starts at the minimum, not at zero: from 1 in steps of 5, 6 is on it and 7 is not.
    // A step of zero means no grid. For doubles the check has a tolerance, so 0.29999999 counts as
    // 0.3, while 0.25 lies halfway between two steps and fails. Enum texts match by exact case,
    // and a text that is no colour is a range error, not a type error.
    const Case cases[] = {
        {"bool for bool", param("flag", false), true, {}},
        {"int for bool", param("flag", false), 1, code(ErrorCode::InvalidParameterType)},
        {"on grid", param("n", 1, IntRange{1, 100, 5}), 6, {}},
        {"off grid", param("n", 1, IntRange{1, 100, 5}), 7, code(ErrorCode::ParameterOutOfRange)},
        {"step zero", param("n", 1, IntRange{1, 100, 0}), 7, {}},
        {"above int range", param("n", 1, IntRange{1, 100, {}}), 101, code(ErrorCode::ParameterOutOfRange)},
        {"double for int", param("n", 1, IntRange{1, 100, {}}), 5.0, code(ErrorCode::InvalidParameterType)},
        {"just below grid", param("d", 0.0, DoubleRange{0.0, 1.0, 0.1}), 0.29999999, {}},
        {"double off grid", param("d", 0.0, DoubleRange{0.0, 1.0, 0.1}), 0.25, code(ErrorCode::ParameterOutOfRange)},
        {"enum case", param("e", std::string("fit"), EnumOptions{"fit", "fill"}), std::string("Fit"),
         code(ErrorCode::InvalidEnumValue)},
        {"enum int", param("e", std::string("fit"), EnumOptions{"fit"}), 3, code(ErrorCode::InvalidParameterType)},
        {"colour", param("c", std::string("#FFF"), ColorOptions{}), std::string("#00ff00"), {}},
        {"bad colour", param("c", std::string("#FFF"), ColorOptions{}), std::string("green"),
         code(ErrorCode::ParameterOutOfRange)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(checkParamValue(c.meta, c.value), c.expected) << c.what;
    }
}

TEST(CheckParamValue, UnitAlternativeAcceptsItsOwnRange) {
    ParamMeta width = param("width", 800, IntRange{1, 10000, {}});
    width.unit = Unit::Pixels;
    width.unitAlternatives = {{Unit::Percent, DoubleRange{0.1, 1000.0, {}}, 100.0}};
    // 50.0 is no int, so it fails as pixels and passes as a percentage; the int 20 already passes
    // as pixels.
    EXPECT_FALSE(checkParamValue(width, 50.0));
    EXPECT_FALSE(checkParamValue(width, 20));
    // The main unit's error wins when every alternative fails too.
    EXPECT_EQ(checkParamValue(width, 5000.0), code(ErrorCode::InvalidParameterType));
    EXPECT_EQ(checkParamValue(width, 0), code(ErrorCode::ParameterOutOfRange));
}

// The order kind, file, size matters: the tests expect the first problem in that order and reach
// kind and file by index.
class ValidateParams : public ::testing::Test {
protected:
    ValidateParams() {
        ParamMeta kind = param("kind", std::string("Text"), EnumOptions{"Text", "Image"});
        ParamMeta file = param("file", std::string(""));
        file.file = FileOptions{"Images", {"*.png"}, true};
        // The file counts only while kind is "Image"; otherwise its empty default is accepted.
        file.enabledWhen = ParamCondition{"kind", {"Image"}};
        ParamMeta size = param("size", 10, IntRange{1, 100, {}});
        meta.name = "Test";
        meta.params = {kind, file, size};
    }
    ActionMeta meta;
};

TEST_F(ValidateParams, ReportsTheFirstProblemInParameterOrder) {
    // The missing kind comes first in the list, so it hides the wrong type of file.
    EXPECT_EQ(validateParams(meta, {{"file", 3}, {"size", 5}}), code(ErrorCode::MissingParameter));
    // Text disables the file, yet its type is still checked, and that error comes before the
    // missing size.
    EXPECT_EQ(validateParams(meta, {{"kind", std::string("Text")}, {"file", 3}}),
              code(ErrorCode::InvalidParameterType));
    // An empty file is fine while disabled, so the check moves on to size, where 500 exceeds 100.
    EXPECT_EQ(validateParams(meta, {{"kind", std::string("Text")}, {"file", std::string("")}, {"size", 500}}),
              code(ErrorCode::ParameterOutOfRange));
    // Keys that the action does not declare are ignored.
    EXPECT_FALSE(validateParams(
        meta, {{"kind", std::string("Text")}, {"file", std::string("")}, {"size", 5}, {"extra", true}}));
}

TEST_F(ValidateParams, RequiredFileOnlyWhileEnabled) {
    ParamMap map{{"kind", std::string("Image")}, {"file", std::string("")}, {"size", 5}};
    EXPECT_EQ(validateParams(meta, map), code(ErrorCode::RequiredParameterEmpty));
    map["file"] = std::string("logo.png");
    EXPECT_FALSE(validateParams(meta, map));
    EXPECT_TRUE(isRequiredAndEmpty(meta.params[1], &map["kind"]) == false);
    // A null value is absent rather than empty; validateParams reports absence as
    // MissingParameter.
    EXPECT_FALSE(isRequiredAndEmpty(meta.params[1], nullptr));
}

TEST_F(ValidateParams, EnablingCondition) {
    const ParamMeta& file = meta.params[1];
    // With no kind in the map the file stays enabled, but a kind of the wrong type matches nothing
    // and disables it.
    EXPECT_TRUE(isParamEnabled(file, {}));
    EXPECT_TRUE(isParamEnabled(file, {{"kind", std::string("Image")}}));
    EXPECT_FALSE(isParamEnabled(file, {{"kind", std::string("Text")}}));
    EXPECT_FALSE(isParamEnabled(file, {{"kind", 1}}));
    // A parameter without a condition is enabled whatever the map holds.
    EXPECT_TRUE(isParamEnabled(meta.params[0], {{"kind", 1}}));
}

// With no parameters declared, nothing can be missing, and a stray key does no harm.
TEST(ValidateParamsEmpty, ActionWithoutParametersPasses) {
    EXPECT_FALSE(validateParams(ActionMeta{"Invert", {}, "invert", "", "Adjust"}, {{"anything", 1}}));
}

}  // namespace
}  // namespace pelmor::image
