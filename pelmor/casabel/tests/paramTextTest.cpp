/*
 * Checks the conversions between parameter values and the text a user sees or types. formatValue
 * and parseNumericText form a round trip: a number becomes field text, and field text becomes a
 * value again or a reason for refusing it. The other helpers build labels, ranges and unit
 * suffixes, which groupHeaderText combines into one heading after picking the constraint that
 * belongs to the current unit. The exact error texts and the limit of six significant digits are
 * part of what is checked, and so is independence from the process locale.
 */
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "pelmor/casabel/pipeline/paramText.hpp"
#include "testing/tempDir.hpp"

namespace pelmor::casabel::detail {
namespace {

using pelmor::image::ColorOptions;
using pelmor::image::DoubleRange;
using pelmor::image::EnumOptions;
using pelmor::image::IntRange;
using pelmor::image::ParamMeta;
using pelmor::image::ParamValue;
using pelmor::image::Unit;

const std::string kDash = "\xE2\x80\x93";  // en dash

// Doubles follow the rules of printf's %g with six significant digits. 999999 still fits and stays
// plain, while 1234567 needs seven digits and becomes 1.23457e+06; on the small side 0.0001 stays
// plain and 0.00001 turns into 1e-05. Booleans and texts give an empty string, as does a null
// pointer.
TEST(FormatValue, GivesFieldTextOfNumbersOnly) {
    const struct {
        ParamValue value;
        std::string text;
    } cases[] = {
        {800, "800"},
        {-15, "-15"},
        {0, "0"},
        {std::numeric_limits<std::int32_t>::max(), "2147483647"},
        {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
        {0.5, "0.5"},
        {100.0, "100"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1234567.0, "1.23457e+06"},
        {999999.0, "999999"},
        {-2.5, "-2.5"},
        {1e300, "1e+300"},
        {1e-300, "1e-300"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {true, ""},
        {std::string{"Pixels"}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatValue(&c.value), c.text) << "index " << c.value.index();
    }
    EXPECT_EQ(formatValue(nullptr), "");
    const ParamValue nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(formatValue(&nan), "nan");
}

// One input with its expected outcome. A set value means success, and reason is then ignored;
// without a value, reason has to match the error text exactly.
struct ParseCase {
    std::string text;
    bool integerMode;
    std::optional<ParamValue> value;  // empty: a failure with `reason`
    std::string reason;
};

// The ASSERT macros return from this helper only, so a failing case does not stop the caller's
// loop from trying the remaining ones.
void expectParse(const ParseCase& c) {
    const auto result = parseNumericText(c.text, c.integerMode);
    const std::string where = "\"" + c.text + "\" in " + (c.integerMode ? "integer" : "double") + " mode";
    if (c.value) {
        // The message is built only when the assertion fails, so error() is read only when there
        // is no value.
        ASSERT_TRUE(result.has_value()) << where << ": " << result.error();
        // Equality covers the type held as well as the number: an int 7 does not equal a double
        // 7.0, so this also proves that the mode chose the right type.
        EXPECT_EQ(*result, *c.value) << where;
    } else {
        ASSERT_FALSE(result.has_value()) << where;
        EXPECT_EQ(result.error(), c.reason) << where;
    }
}

TEST(ParseNumericText, IntegerMode) {
    // Leading blanks and one sign are accepted, but whatever follows the digits is refused: "0x1A"
    // is read as 0 and stops at the x, "4.2" stops at the point. The case with a zero byte passes
    // its length of 3, since the string would otherwise end at that byte, and its literal is split
    // because "\02" would be read as a single octal escape.
    const ParseCase cases[] = {
        {"42", true, ParamValue{42}, ""},
        {" 42", true, ParamValue{42}, ""},
        {"+42", true, ParamValue{42}, ""},
        {"-0", true, ParamValue{0}, ""},
        {"-15", true, ParamValue{-15}, ""},
        {"2147483647", true, ParamValue{2147483647}, ""},
        {"-2147483648", true, ParamValue{std::numeric_limits<std::int32_t>::min()}, ""},
        {"42 ", true, std::nullopt, "trailing characters"},
        {"4.2", true, std::nullopt, "trailing characters"},
        {"0x1A", true, std::nullopt, "trailing characters"},
        {"1e3", true, std::nullopt, "trailing characters"},
        {std::string("4\0" "2", 3), true, std::nullopt, "trailing characters"},
        {"", true, std::nullopt, "invalid stoi argument"},
        {" ", true, std::nullopt, "invalid stoi argument"},
        {"-", true, std::nullopt, "invalid stoi argument"},
        {"+-4", true, std::nullopt, "invalid stoi argument"},
        {"abc", true, std::nullopt, "invalid stoi argument"},
        // A 64-bit `long` holds these; a parameter does not.
        {"2147483648", true, std::nullopt, "stoi argument out of range"},
        {"-2147483649", true, std::nullopt, "stoi argument out of range"},
        {"99999999999999999999", true, std::nullopt, "stoi argument out of range"},
    };
    for (const auto& c : cases) {
        expectParse(c);
    }
}

TEST(ParseNumericText, DoubleMode) {
    // Plain integers come back as doubles here, and hexadecimal is read too: 0x1A is 16 + 10 = 26.
    // A number too small for a double, such as 1e-400, counts as out of range instead of becoming
    // 0.
    const ParseCase cases[] = {
        {"1e3", false, ParamValue{1000.0}, ""},
        {".5", false, ParamValue{0.5}, ""},
        {"7", false, ParamValue{7.0}, ""},
        {"2.", false, ParamValue{2.0}, ""},
        {" -2.5", false, ParamValue{-2.5}, ""},
        {"0x1A", false, ParamValue{26.0}, ""},
        {"1e300", false, ParamValue{1e300}, ""},
        {"1e-300", false, ParamValue{1e-300}, ""},
        {"1,5", false, std::nullopt, "trailing characters"},
        {"2.5 ", false, std::nullopt, "trailing characters"},
        {"abc", false, std::nullopt, "invalid stod argument"},
        {"", false, std::nullopt, "invalid stod argument"},
        {".", false, std::nullopt, "invalid stod argument"},
        // Not numbers a parameter can hold, though the conversion reads them.
        {"nan", false, std::nullopt, "invalid stod argument"},
        {"NaN", false, std::nullopt, "invalid stod argument"},
        {"inf", false, std::nullopt, "invalid stod argument"},
        {"-Infinity", false, std::nullopt, "invalid stod argument"},
        {"1e999", false, std::nullopt, "stod argument out of range"},
        {"-1e999", false, std::nullopt, "stod argument out of range"},
        {"1e-400", false, std::nullopt, "stod argument out of range"},
    };
    for (const auto& c : cases) {
        expectParse(c);
    }
}

TEST(ParseNumericText, FormattedNumbersReadBackAsTheSameValue) {
    // Both ends of the 32-bit range are included, since the minimum has no positive counterpart
    // and breaks a parser that reads the digits first and negates afterwards.
    for (const std::int32_t number : {0, 1, -1, 800, std::numeric_limits<std::int32_t>::max(),
                                      std::numeric_limits<std::int32_t>::min()}) {
        const ParamValue value = number;
        EXPECT_EQ(parseNumericText(formatValue(&value), true), value) << number;
    }
    // Six significant digits survive; more are rounded by the field text.
    for (const double number : {0.5, 100.0, 0.0001, 1e-05, 2.71828, -123456.0, 1e300, 1e-300}) {
        const ParamValue value = number;
        EXPECT_EQ(parseNumericText(formatValue(&value), false), value) << number;
    }
    const ParamValue precise = 1234567.0;
    // 1234567 is shown as 1.23457e+06, which reads back as 1234570, so passing a value through its
    // field text can change it.
    EXPECT_EQ(parseNumericText(formatValue(&precise), false), ParamValue{1234570.0});
    // A value that is not finite gives a text that no field accepts.
    const ParamValue infinite = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(parseNumericText(formatValue(&infinite), false).has_value());
}

// Builds a locale whose decimal point is a comma into a temporary folder, since the machine
// may have none installed.
bool useCommaLocale(const testsupport::TempDir& folder) {
    // An installed locale is preferred, as it needs no extra tool. Success leaves the whole
    // process in the comma locale, and the caller has to set it back.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) {
        return true;
    }
    // The tool's output is discarded; only its exit status matters, and a failure there makes the
    // function return false so that the test can be skipped.
    const std::string command = "localedef -i de_DE -f UTF-8 '" + (folder.path() / "de_DE.UTF-8").string() +
                                "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        return false;
    }
    ::setenv("LOCPATH", folder.path().c_str(), 1);
    // LOCPATH tells the C library where to look for locales, so it has to be set before this
    // second attempt.
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

TEST(ParseNumericText, IgnoresTheProcessLocale) {
    // The folder holds the compiled locale and has to live for as long as that locale may be
    // loaded from it.
    testsupport::TempDir folder("pelmor-locale");
    if (!useCommaLocale(folder)) {
        GTEST_SKIP() << "no locale with a decimal comma can be made here";
    }
    // Proves that the comma locale is really in force; without this the checks below could pass in
    // the plain C locale and show nothing.
    ASSERT_EQ(*std::localeconv()->decimal_point, ',');
    // The results are only collected while the comma locale is active. A point must still be the
    // decimal sign, and "2,5" must stop at the comma.
    const auto point = parseNumericText("2.5", false);
    const auto comma = parseNumericText("2,5", false);
    const ParamValue half = 0.5;
    const std::string shown = formatValue(&half);
    // The locale is restored before the results are checked, so that a failed ASSERT below cannot
    // leave it behind for later tests.
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
    EXPECT_EQ(point, ParamValue{2.5});
    ASSERT_FALSE(comma.has_value());
    EXPECT_EQ(comma.error(), "trailing characters");
    EXPECT_EQ(shown, "0.5");
}

TEST(RangeText, OnlyRangesHaveOne) {
    // The bounds are written like field values, joined by an en dash, so 10.0 appears as "10" and
    // 1e7 as "1e+07". The third member of a range does not show in the text.
    EXPECT_EQ(rangeText(IntRange{1, 10000, std::nullopt}), "1" + kDash + "10000");
    EXPECT_EQ(rangeText(IntRange{-360, 360, std::nullopt}), "-360" + kDash + "360");
    EXPECT_EQ(rangeText(DoubleRange{0.1, 10.0, 0.5}), "0.1" + kDash + "10");
    EXPECT_EQ(rangeText(DoubleRange{0.0, 1e7, std::nullopt}), "0" + kDash + "1e+07");
    // Constraints without bounds give no text at all, which callers can tell apart from an empty
    // one.
    EXPECT_EQ(rangeText(std::monostate{}), std::nullopt);
    EXPECT_EQ(rangeText(EnumOptions{"a", "b"}), std::nullopt);
    EXPECT_EQ(rangeText(ColorOptions{}), std::nullopt);
}

TEST(UnitText, SuffixesAndNames) {
    EXPECT_EQ(unitSuffix(Unit::None), "");
    EXPECT_EQ(unitSuffix(Unit::Pixels), "px");
    EXPECT_EQ(unitSuffix(Unit::Percent), "%");
    EXPECT_EQ(unitSuffix(Unit::Degrees), "deg");
    EXPECT_EQ(unitSuffix(Unit::Points), "pt");
    // Numbers outside the named units are tolerated and treated like a unit without a suffix.
    EXPECT_EQ(unitSuffix(static_cast<Unit>(9)), "");
    EXPECT_EQ(unitSuffix(static_cast<Unit>(-1)), "");

    for (const Unit unit : {Unit::None, Unit::Pixels, Unit::Percent, Unit::Degrees, Unit::Points}) {
        // The name of each unit has to lead back to the same unit, since unit selectors store the
        // name as text.
        EXPECT_EQ(parseUnitName(pelmor::image::unitName(unit)), unit);
    }
    // Matching is exact: another case, a trailing blank or an empty text all end up as Unit::None.
    EXPECT_EQ(parseUnitName("pixels"), Unit::None);
    EXPECT_EQ(parseUnitName("Pixels "), Unit::None);
    EXPECT_EQ(parseUnitName(""), Unit::None);
    EXPECT_EQ(parseUnitName("Percent"), Unit::Percent);
}

TEST(NameText, HumanizeLabelAndUpperCase) {
    // Each capital becomes a blank and its lower-case letter, with no exception for the first one,
    // which is why "Mode" starts with a blank.
    EXPECT_EQ(humanize("offsetX"), "offset x");
    EXPECT_EQ(humanize("imageScale"), "image scale");
    EXPECT_EQ(humanize("dimensions"), "dimensions");
    EXPECT_EQ(humanize("Mode"), " mode");
    EXPECT_EQ(humanize(""), "");
    // The literals are split before the e because a hex escape takes in every hex digit that
    // follows, and e is one.
    EXPECT_EQ(humanize("gr\xC3\xB6\xC3\x9F" "eX"), "gr\xC3\xB6\xC3\x9F" "e x");  // non-ASCII bytes kept

    ParamMeta param;
    param.name = "fontSize";
    // With no label set, the humanized name is used; a label is shown exactly as written.
    EXPECT_EQ(displayLabel(param), "font size");
    param.label = "Size";
    EXPECT_EQ(displayLabel(param), "Size");

    // Only ASCII letters change, so the bytes of a UTF-8 character pass through whole.
    EXPECT_EQ(toUpper("font size \xC3\xA9-2x"), "FONT SIZE \xC3\xA9-2X");
}

// Builds a parameter with just the fields that the unit and header functions are tested on; group,
// label and alternatives stay at their defaults until a test sets them.
ParamMeta numberParam(std::string name, Unit unit, pelmor::image::ParamConstraint constraint,
                      ParamValue defaultValue) {
    ParamMeta param;
    param.name = std::move(name);
    param.unit = unit;
    param.constraint = std::move(constraint);
    param.defaultValue = std::move(defaultValue);
    return param;
}

TEST(UnitLookup, AlternativesApplyInTheirUnitOnly) {
    // The parameter is in percent and has two alternatives for pixels, so that the tests below can
    // show that the first match wins: 0 to 500 with a default of 20.
    ParamMeta amount = numberParam("amount", Unit::Percent, DoubleRange{0.0, 100.0, std::nullopt}, 50.0);
    amount.unitAlternatives = {{Unit::Pixels, IntRange{0, 500, std::nullopt}, ParamValue{20}},
                               {Unit::Pixels, IntRange{0, 9, std::nullopt}, ParamValue{1}}};

    EXPECT_TRUE(std::holds_alternative<pelmor::image::DoubleRange>(constraintForUnit(amount, Unit::Percent)));
    // Comparing addresses shows that the function returns a reference into the parameter itself,
    // so the result is valid only as long as the parameter is.
    EXPECT_EQ(&constraintForUnit(amount, Unit::Percent), &amount.constraint);
    EXPECT_EQ(&constraintForUnit(amount, Unit::Pixels), &amount.unitAlternatives[0].constraint);
    // A unit without an alternative falls back to the parameter's own constraint and default; it
    // is not an error.
    EXPECT_EQ(&constraintForUnit(amount, Unit::Degrees), &amount.constraint);
    EXPECT_EQ(defaultForUnit(amount, Unit::Percent), ParamValue{50.0});
    EXPECT_EQ(defaultForUnit(amount, Unit::Pixels), ParamValue{20});
    EXPECT_EQ(defaultForUnit(amount, Unit::Points), ParamValue{50.0});
    EXPECT_EQ(defaultForUnit(amount, static_cast<Unit>(7)), ParamValue{50.0});
    // Whether a field takes whole numbers depends on the unit: the percent range is made of
    // doubles, the pixel range of integers.
    EXPECT_FALSE(isIntegerForUnit(amount, Unit::Percent));
    EXPECT_TRUE(isIntegerForUnit(amount, Unit::Pixels));
    EXPECT_FALSE(isIntegerForUnit(amount, Unit::None));

    // An alternative in the parameter's own unit is not looked at.
    ParamMeta width = numberParam("width", Unit::Pixels, IntRange{1, 10000, std::nullopt}, 800);
    width.unitAlternatives = {{Unit::Pixels, DoubleRange{0.0, 1.0, std::nullopt}, ParamValue{0.5}}};
    EXPECT_TRUE(isIntegerForUnit(width, Unit::Pixels));
    EXPECT_EQ(defaultForUnit(width, Unit::Pixels), ParamValue{800});
}

// A text parameter whose value names the unit for the other members of its group.
ParamMeta unitSelector(std::string name, std::string group) {
    ParamMeta param;
    param.name = std::move(name);
    param.defaultValue = std::string{"Pixels"};
    param.constraint = EnumOptions{"Pixels", "Percent"};
    param.unitSelector = true;
    param.group = std::move(group);
    return param;
}

TEST(GroupHeaderText, TitleUnitAndRange) {
    const std::vector<pelmor::image::UnitAlternative> percent{
        {Unit::Percent, DoubleRange{1.0, 1000.0, std::nullopt}, 100.0}};
    ParamMeta width = numberParam("width", Unit::Pixels, IntRange{1, 10000, std::nullopt}, 800);
    width.group = "dimensions";
    width.unitAlternatives = percent;
    ParamMeta height = width;
    height.name = "height";
    const ParamMeta dimensionsUnit = unitSelector("dimensionsUnit", "dimensions");
    // The group stores pointers, so the parameters have to outlive it. It holds two numbers and a
    // selector, and two numbers are enough to leave the range out of the heading.
    const ParamGroup dimensions{&width, &height, &dimensionsUnit};
    EXPECT_EQ(groupHeaderText(dimensions, Unit::Pixels), "DIMENSIONS (PX)");
    EXPECT_EQ(groupHeaderText(dimensions, Unit::Percent), "DIMENSIONS (%)");
    // Unit::None and no unit differ: the first removes the suffix, while nullopt falls back to the
    // parameter's own unit, here px.
    EXPECT_EQ(groupHeaderText(dimensions, Unit::None), "DIMENSIONS");
    EXPECT_EQ(groupHeaderText(dimensions, std::nullopt), "DIMENSIONS (PX)");

    ParamMeta fontSize = numberParam("fontSize", Unit::Points, IntRange{6, 400, std::nullopt}, 24);
    // One number without a group takes its title from the parameter, and its unit and range share
    // the parentheses.
    EXPECT_EQ(groupHeaderText({&fontSize}, std::nullopt), "FONT SIZE (PT, 6" + kDash + "400)");
    fontSize.label = "Size";
    EXPECT_EQ(groupHeaderText({&fontSize}, std::nullopt), "SIZE (PT, 6" + kDash + "400)");

    ParamMeta text;
    text.name = "watermarkText";
    text.defaultValue = std::string{"x"};
    // With neither a unit nor a range the parentheses are left out altogether; the options of an
    // enum do not count as a range.
    EXPECT_EQ(groupHeaderText({&text}, std::nullopt), "WATERMARK TEXT");
    ParamMeta mode = text;
    mode.name = "mode";
    mode.constraint = EnumOptions{"fit", "fill"};
    EXPECT_EQ(groupHeaderText({&mode}, std::nullopt), "MODE");

    ParamMeta sigma = numberParam("sigma", Unit::None, DoubleRange{0.1, 10.0, std::nullopt}, 1.0);
    EXPECT_EQ(groupHeaderText({&sigma}, std::nullopt), "SIGMA (0.1" + kDash + "10)");

    ParamMeta amount = numberParam("amount", Unit::Percent, IntRange{0, 100, std::nullopt}, 10);
    amount.group = "amount";
    amount.unitAlternatives = {{Unit::Pixels, IntRange{0, 500, std::nullopt}, ParamValue{5}}};
    const ParamMeta amountUnit = unitSelector("amountUnit", "amount");
    // The selector is not counted as a number, so amount is still alone and shows its range. In
    // pixels that is the alternative's 0 to 500, in percent its own 0 to 100.
    EXPECT_EQ(groupHeaderText({&amount, &amountUnit}, Unit::Pixels), "AMOUNT (PX, 0" + kDash + "500)");
    EXPECT_EQ(groupHeaderText({&amount, &amountUnit}, Unit::Percent), "AMOUNT (%, 0" + kDash + "100)");
    // A unit the parameter has nothing for: its own range, the given unit's suffix.
    EXPECT_EQ(groupHeaderText({&amount, &amountUnit}, Unit::Degrees), "AMOUNT (DEG, 0" + kDash + "100)");

    // Several numbers never show a range, even without a unit.
    ParamMeta x = numberParam("x", Unit::None, IntRange{0, 9, std::nullopt}, 0);
    x.group = "offsetXY";
    ParamMeta y = x;
    y.name = "y";
    // The title comes from the group name, and since humanize splits at each capital, "offsetXY"
    // ends in two separate letters.
    EXPECT_EQ(groupHeaderText({&x, &y}, std::nullopt), "OFFSET X Y");

    EXPECT_EQ(groupHeaderText({}, std::nullopt), "");
}

}  // namespace
}  // namespace pelmor::casabel::detail
