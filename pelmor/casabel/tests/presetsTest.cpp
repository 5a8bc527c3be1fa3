/*
 * Holds preset lists to one set of rules as they pass between JSON text, the in-memory Presets and
 * the settings database. The document tests give text to Presets::fromJson, look at the items, and
 * often write them with toJson and read them again, so reader and writer are checked against each
 * other. An entry that cannot be understood does not cost its neighbours, while text that is not
 * JSON gives no presets at all. The storage tests run savePresets on a database in a temporary
 * directory, where a save merges with what is stored or is refused. The rest covers editing by
 * identifier, the step conversion from the pipeline, and the wording of ages.
 */
#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <iomanip>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <boost/uuid/uuid_io.hpp>

#include "pelmor/casabel/data/frontEndError.hpp"
#include "pelmor/casabel/data/presets.hpp"
#include "pelmor/casabel/data/presetsStorage.hpp"
#include "pelmor/casabel/data/uuidText.hpp"
#include "testSupport.hpp"

namespace pelmor::casabel {
namespace {

using namespace std::chrono_literals;
using std::chrono::system_clock;
using pelmor::image::ParamValue;

// Both identifiers are in the lower-case 36-character form that uuidText gives, so tests can
// compare them with written text directly.
constexpr const char* kId1 = "11111111-2222-4333-8444-555555555555";
constexpr const char* kId2 = "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee";

// The extra members must bring their own leading comma, or be empty. The identifier is the same on
// each call, so a document built from several of these repeats it, which the reader accepts.
std::string preset(const std::string& members) { return "{\"id\":\"" + std::string(kId1) + "\",\"name\":\"P\"" + members + "}"; }

// Counts whole seconds from the clock's epoch; a negative count is a time before it.
system_clock::time_point at(std::int64_t seconds) { return system_clock::time_point{std::chrono::seconds{seconds}}; }

// An empty name list stands both for text that is rejected as a whole and for a readable document
// without usable presets; this test does not tell the two apart.
TEST(PresetsDocument, WhatDocumentsReadAs) {
    struct Case {
        const char* label;
        std::string text;
        std::vector<std::string> names;
    };
    // Of the six entries in the mixed case two survive. A numeric identifier, a missing name, text
    // that is no identifier and a bare number each drop their own entry, but an empty name is
    // still a name, hence the result "A" and "".
    const Case cases[] = {
        {"empty text", "", {}},
        {"null", "null", {}},
        {"object", "{}", {}},
        {"empty array", "[]", {}},
        {"not JSON", "[{", {}},
        {"trailing comma", "[{\"id\":\"" + std::string(kId1) + "\",\"name\":\"A\"},]", {}},
        {"comment", "[] // c", {}},
        {"bad neighbours dropped",
         std::string("[") + "{\"id\":\"" + kId1 + "\",\"name\":\"A\"}," + "{\"id\":17,\"name\":\"B\"}," +
             "{\"id\":\"" + kId2 + "\"}," + "{\"id\":\"nope\",\"name\":\"C\"}," + "5," +
             "{\"id\":\"" + kId2 + "\",\"name\":\"\"}]",
         {"A", ""}},
        {"upper-case id", "[{\"id\":\"AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE\",\"name\":\"U\"}]", {"U"}},
        {"too deep", std::string(40, '[') + std::string(40, ']'), {}},
    };
    for (const Case& c : cases) {
        const Presets presets = Presets::fromJson(c.text);
        std::vector<std::string> names;
        // Gathering the names first lets one comparison check count, order and content together.
        for (const Preset& p : presets.items) {
            names.push_back(p.name);
        }
        EXPECT_EQ(names, c.names) << c.label;
    }
}

// A member of the wrong type falls back to its default and does not cost the preset: all seven
// entries are read, although most of them hold something unusable.
TEST(PresetsDocument, MembersWithWrongTypesAndHugeNumbers) {
    const Presets presets = Presets::fromJson(
        "[" + preset(R"(,"lastUsed":1.7E9)") + "," + preset(R"(,"lastUsed":-5)") + "," +
        preset(R"(,"lastUsed":18446744073709551615)") + "," + preset(R"(,"lastUsed":9223372036854775807)") + "," +
        preset(R"(,"lastUsed":"1700000000")") + "," +
        preset(R"(,"steps":{"action":"Resize"})") + "," +
        preset(R"(,"steps":[7,{"enabled":false},{"action":"Blur"},{"action":"Crop","enabled":1,"values":[1]},)"
               R"({"action":"Resize","enabled":false,"values":{"i":3,"d":3.0,"e":8.5E1,"b":true,"s":"x",)"
               R"("big":4294967297,"u":18446744073709551615,"n":null,"a":[1],"o":{}}}])") +
        "]");
    // Stops the test here on a wrong count, because the checks below index the items by their
    // place in the document.
    ASSERT_EQ(presets.items.size(), 7u);
    // A whole number in exponent form is not taken as a time, so 1.7E9 leaves the epoch; the same
    // goes for the quoted number in the fifth entry.
    EXPECT_EQ(presets.items[0].lastUsed, system_clock::time_point{});
    EXPECT_EQ(presets.items[1].lastUsed, at(-5));
    EXPECT_EQ(presets.items[2].lastUsed, system_clock::time_point{});
    // Beyond what the clock can hold: read as the epoch instead of overflowing.
    EXPECT_EQ(presets.items[3].lastUsed, system_clock::time_point{});
    EXPECT_EQ(presets.items[4].lastUsed, system_clock::time_point{});
    // Steps must be an array. A single step object in its place is read as no steps, not as a list
    // of one.
    EXPECT_TRUE(presets.items[5].steps.empty());

    const auto& steps = presets.items[6].steps;
    // Five elements give three steps: the bare 7 and the object without an action do not become
    // steps, so "Blur" moves up to index 0.
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].action, "Blur");
    EXPECT_TRUE(steps[0].enabled);
    EXPECT_TRUE(steps[0].values.empty());
    EXPECT_EQ(steps[1].action, "Crop");
    // The number 1 is not a boolean, so enabled falls back to true; the array given as values
    // likewise leaves the step without values.
    EXPECT_TRUE(steps[1].enabled);
    EXPECT_TRUE(steps[1].values.empty());
    EXPECT_FALSE(steps[2].enabled);
    const auto& v = steps[2].values;
    // The spelling of a number decides its type: 3 becomes a 32-bit integer, while 3.0 and 8.5E1
    // become doubles. ParamValue equality compares the held type too, so a double 3.0 would fail
    // this check.
    EXPECT_EQ(v.at("i"), ParamValue(std::int32_t{3}));
    EXPECT_EQ(v.at("d"), ParamValue(3.0));
    EXPECT_EQ(v.at("e"), ParamValue(85.0));
    EXPECT_EQ(v.at("b"), ParamValue(true));
    EXPECT_EQ(v.at("s"), ParamValue(std::string("x")));
    // What no parameter can hold is kept aside as it stands, not cut down to something else.
    std::vector<std::string> kept;
    // The kept text covers the whole member, name and colon included. The number 4294967297 is
    // 2^32 + 1, which cut to 32 bits would turn into a plausible 1.
    for (const KeptJson& value : steps[2].keptValues) kept.push_back(value.text);
    EXPECT_EQ(kept, (std::vector<std::string>{R"("big":4294967297)", R"("u":18446744073709551615)", R"("n":null)",
                                              R"("a":[1])", R"("o":{})"}));
    for (const char* key : {"big", "u", "n", "a", "o"}) EXPECT_FALSE(v.contains(key)) << key;
}

// Four spellings are accepted: with all hyphens or with none, each bare or in a matching pair of
// braces, and letters in either case. Some hyphens without the others, a single brace, round
// brackets or a wrong digit count are refused.
TEST(PresetsDocument, IdentifiersInTheUuidLibrarysSpellings) {
    const std::string plain = "aaaaaaaabbbb4ccc8dddeeeeeeeeeeee";
    const std::pair<std::string, bool> cases[] = {
        {"{" + std::string(kId2) + "}", true},
        {plain, true},
        {"{" + plain + "}", true},
        {"AAAAAAAABBBB4CCC8DDDEEEEEEEEEEEE", true},
        {"{" + std::string(kId2), false},
        {std::string(kId2) + "}", false},
        {"aaaaaaaa-bbbb4ccc-8ddd-eeeeeeeeeeee", false},
        {"aaaaaaaabbbb-4ccc-8ddd-eeeeeeeeeeee", false},
        {plain + "0", false},
        {plain.substr(1), false},
        {"(" + std::string(kId2) + ")", false},
    };
    for (const auto& [text, accepted] : cases) {
        const Presets presets = Presets::fromJson(R"([{"id":")" + text + R"(","name":"N"}])");
        // A refused identifier drops the preset, so the count shows acceptance. It must be an
        // assertion because items[0] is read further down.
        ASSERT_EQ(presets.items.size(), accepted ? 1u : 0u) << text;
        // The document reader and parseUuid have to agree on each spelling.
        EXPECT_EQ(parseUuid(text).has_value(), accepted) << text;
        if (!accepted) continue;
        EXPECT_EQ(uuidText(presets.items[0].id), kId2) << text;
        // Written in the 36-character form.
        EXPECT_EQ(presets.toJson().rfind(R"([{"id":")" + std::string(kId2) + R"(")", 0), 0u) << presets.toJson();
    }
    // The braces are spelling, not part of the value: both forms parse to equal identifiers.
    EXPECT_EQ(parseUuid("{" + std::string(kId1) + "}"), parseUuid(kId1));
}

// Text that was not understood must survive a load and save unchanged, so that a save does not
// destroy what someone else wrote.
TEST(PresetsDocument, WhatCannotBeReadIsWrittenBackByteForByte) {
    // The odd spacing in the first entry matters: it would be lost if the entry were parsed and
    // formatted anew instead of being copied.
    const std::string entries[] = {
        R"({ "id" : "nope", "name" : "C" })",
        R"(5)",
        R"({"name":"no id","steps":[]})",
    };
    // One sample for each level that keeps text: the first two are members of the preset, the next
    // two are elements of its steps, then come a step's enabled, three of its values, and an
    // unknown member of the step.
    const std::string kept[] = {
        R"("lastUsed" :1.7E9)",
        R"("colour":"réd")",
        R"("a bare string")",
        R"({"enabled":false})",
        R"("enabled":1)",
        R"("big":4294967297)",
        R"("list":[1, 2.50, "x"])",
        R"("n":null)",
        R"("extra":{"deep":[{}]})",
    };
    // Two unreadable entries go before the one good preset and one after it, so the order checks
    // below can see whether the good one moved.
    const std::string document = "[" + entries[0] + ", " + entries[1] + R"(,{"id":")" + kId1 +
                                 R"(","name":"P",)" + kept[0] + "," + kept[1] + R"(,"steps":[)" + kept[2] + "," +
                                 kept[3] + R"(,{"action":"Resize",)" + kept[4] + R"(,"values":{"width":640,)" +
                                 kept[5] + "," + kept[6] + "," + kept[7] + "}," + kept[8] + "}]}," + entries[2] + "]";
    const Presets presets = Presets::fromJson(document);
    ASSERT_EQ(presets.items.size(), 1u);
    ASSERT_EQ(presets.items[0].steps.size(), 1u);
    const PresetStep& step = presets.items[0].steps[0];
    // Just the width counts as a value. The three unusable members beside it are held apart from
    // the map, so code that uses the values does not meet them.
    EXPECT_EQ(step.values, (pelmor::image::ParamMap{{"width", 640}}));
    EXPECT_TRUE(step.enabled);

    // Nothing was edited in between, so each fragment must turn up again exactly as it was
    // spelled.
    const std::string written = presets.toJson();
    for (const std::string& part : entries) EXPECT_NE(written.find(part), std::string::npos) << part << " in " << written;
    for (const std::string& part : kept) EXPECT_NE(written.find(part), std::string::npos) << part << " in " << written;
    // Kept entries and steps stay where they were among the others.
    EXPECT_LT(written.find(entries[1]), written.find(kId1));
    EXPECT_LT(written.find(kId1), written.find(entries[2]));
    // A kept step was in front of the readable one and has to stay there; gathering kept text at
    // the end would fail here.
    EXPECT_LT(written.find(kept[3]), written.find("\"Resize\""));
    // Read and written again, nothing changes.
    EXPECT_EQ(Presets::fromJson(written).toJson(), written);

    // Saving over the preset's steps replaces the kept ones with them; its other members stay.
    Presets edited = presets;
    // This also stamps the time of use. The unreadable lastUsed, kept until now, therefore gives
    // way to a real one, while the unknown colour member and the foreign entries are still
    // written.
    edited.replaceSteps(presets.items[0].id, {{"Blur", {}, true}});
    const std::string replaced = edited.toJson();
    EXPECT_EQ(replaced.find(kept[2]), std::string::npos) << replaced;
    EXPECT_EQ(replaced.find(kept[0]), std::string::npos) << replaced;
    EXPECT_NE(replaced.find(kept[1]), std::string::npos) << replaced;
    EXPECT_NE(replaced.find(entries[0]), std::string::npos) << replaced;
}

// Two stores on one database file play two running programs. savePresets has to merge with what is
// stored by then, not overwrite it with the caller's list.
TEST(PresetsStorage, TwoInstancesSavingInTurnKeepEachOthersPresets) {
    testsupport::TempDir dir;
    SettingsStore first(dir / "pelmor.db");
    SettingsStore second(dir / "pelmor.db");
    const std::string foreign = R"({"id":"not an id","name":"from a later version"})";
    first.setPresetsJson("[" + foreign + "]");
    // Both lists are read before either side saves, so neither knows of the other's additions.
    Presets mine = Presets::fromJson(first.presetsJson());
    Presets theirs = Presets::fromJson(second.presetsJson());
    auto namesIn = [](const std::string& document) {
        std::vector<std::string> names;
        for (const Preset& preset : Presets::fromJson(document).items) names.push_back(preset.name);
        return names;
    };

    const auto a = mine.add("A", {});
    ASSERT_TRUE(savePresets(first, mine, a));
    const auto b = theirs.add("B", {});
    // This list has never held A, yet A must remain: being absent from the caller's list is not
    // the same as having been removed by the caller.
    ASSERT_TRUE(savePresets(second, theirs, b));
    EXPECT_EQ(namesIn(first.presetsJson()), (std::vector<std::string>{"A", "B"}));
    // The active preset is a single setting, so the later save decides it.
    EXPECT_EQ(second.activePresetId(), b);

    // Each instance's changes win for what it touched; the other's presets stay.
    mine.rename(a, "A renamed");
    ASSERT_TRUE(savePresets(first, mine, a));
    EXPECT_EQ(namesIn(first.presetsJson()), (std::vector<std::string>{"A renamed", "B"}));
    // Saving also updates the list that was passed in; the merged result flows back to the caller.
    EXPECT_EQ(mine.items.size(), 2u);  // the window now lists B as well
    // The removal applies although the other side renamed the same preset in the meantime.
    theirs.remove(a);
    theirs.rename(b, "B renamed");
    ASSERT_TRUE(savePresets(second, theirs, b));
    EXPECT_EQ(namesIn(second.presetsJson()), (std::vector<std::string>{"B renamed"}));
    // This list still holds A and the old name of B from its last save. It changed neither since,
    // so saving C must not bring A back or undo the new name of B.
    const auto c = mine.add("C", {});
    ASSERT_TRUE(savePresets(first, mine, c));
    EXPECT_EQ(namesIn(first.presetsJson()), (std::vector<std::string>{"B renamed", "C"}));
    // The entry no one could read has now passed through five saves from two stores.
    EXPECT_NE(first.presetsJson().find(foreign), std::string::npos) << first.presetsJson();
}

// A member written twice is read at its first occurrence, and what the program writes in its
// place is what it reads back; the repeat stays behind it as it stood.
TEST(PresetsDocument, RepeatedMembersReadAndWriteTheSameOccurrence) {
    // Both repeats contradict their first occurrence: false then true here, 5 then 9 for lastUsed
    // below. Reading the wrong one is therefore visible.
    const std::string step = R"({"action":"Grayscale","enabled":false,"enabled":true,"values":{}})";
    Presets presets = Presets::fromJson("[" + preset(R"(,"lastUsed":5,"lastUsed":9,"steps":[)" + step + "]") + "]");
    ASSERT_EQ(presets.items.size(), 1u);
    ASSERT_EQ(presets.items[0].steps.size(), 1u);
    EXPECT_FALSE(presets.items[0].steps[0].enabled);
    EXPECT_EQ(presets.items[0].lastUsed, at(5));

    // Were the written value placed behind the repeat, or the repeat alone kept, this second
    // reading would give true and 9.
    const Presets back = Presets::fromJson(presets.toJson());
    ASSERT_EQ(back.items.size(), 1u) << presets.toJson();
    ASSERT_EQ(back.items[0].steps.size(), 1u);
    EXPECT_FALSE(back.items[0].steps[0].enabled) << presets.toJson();
    EXPECT_EQ(back.items[0].lastUsed, at(5)) << presets.toJson();

    // What the program changes is what is written, not the repeat.
    presets.items[0].steps[0].enabled = true;
    presets.items[0].lastUsed = at(77);
    const Presets edited = Presets::fromJson(presets.toJson());
    EXPECT_TRUE(edited.items[0].steps[0].enabled);
    EXPECT_EQ(edited.items[0].lastUsed, at(77));
}

TEST(PresetsDocument, WriteThenReadGivesTheSamePresets) {
    Presets presets;
    const auto a = presets.add("Web export", {{"Resize", {{"width", 1600}, {"fit", std::string("inside")}}, true},
                                              {"Sharpen", {{"amount", 3.0}, {"on", false}}, false}});
    presets.add("", {});
    // The part below a second is there to be lost: the document stores whole seconds, so
    // 1700000123.987654321 is written as 1700000123.
    presets.find(a)->lastUsed = at(1'700'000'123) + 987654321ns;

    const std::string text = presets.toJson();
    // The first space of the whole text must be the one inside "Web export", three characters into
    // the name; a space after a comma or colon would come earlier.
    EXPECT_EQ(text.find(' '), text.find("Web export") + 3) << "compact, only the name's own space: " << text;
    EXPECT_EQ(text.rfind("[{\"id\":\"" + uuidText(a) + "\",\"name\":\"Web export\",\"lastUsed\":1700000123,\"steps\":[", 0), 0u)
        << text;
    EXPECT_NE(text.find("{\"action\":\"Sharpen\",\"enabled\":false,\"values\":{"), std::string::npos) << text;
    // The exponent keeps 3.0 a double. Written as a plain 3 it would come back as a 32-bit integer
    // and no longer equal the original.
    EXPECT_NE(text.find("\"amount\":3E0"), std::string::npos) << text;

    const Presets back = Presets::fromJson(text);
    ASSERT_EQ(back.items.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const Preset& original = presets.items[i];
        const Preset& read = back.items[i];
        EXPECT_EQ(read.id, original.id);
        EXPECT_EQ(read.name, original.name);
        // The original still carries its nanoseconds, so it is floored to seconds before
        // comparing.
        EXPECT_EQ(read.lastUsed, std::chrono::floor<std::chrono::seconds>(original.lastUsed));
        ASSERT_EQ(read.steps.size(), original.steps.size());
        for (std::size_t s = 0; s < read.steps.size(); ++s) {
            EXPECT_EQ(read.steps[s].action, original.steps[s].action);
            EXPECT_EQ(read.steps[s].enabled, original.steps[s].enabled);
            EXPECT_EQ(read.steps[s].values, original.steps[s].values);
        }
    }
    // A preset read without steps is written with an empty list, and a time before the epoch keeps
    // its sign.
    EXPECT_EQ(Presets::fromJson(R"([{"id":")" + std::string(kId1) + R"(","name":"N","lastUsed":-5}])").toJson(),
              R"([{"id":")" + std::string(kId1) + R"(","name":"N","lastUsed":-5,"steps":[]}])");
}

// Writes each value in a step of its own, all in one document, and reads them back.
void expectBitForBit(const std::vector<double>& numbers) {
    std::vector<PresetStep> steps;
    for (const double number : numbers) {
        // Each number sits under the same key in its own step, so the step index leads back to the
        // input number.
        steps.push_back({"Act", {{"v", number}}, true});
    }
    Presets presets;
    presets.add("P", std::move(steps));
    const Presets back = Presets::fromJson(presets.toJson());
    ASSERT_EQ(back.items.size(), 1u);
    ASSERT_EQ(back.items[0].steps.size(), numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // Yields null when the value came back as another type, for instance 3.0 as an integer,
        // which is reported before any bits are compared.
        const double* read = std::get_if<double>(&back.items[0].steps[i].values.at("v"));
        ASSERT_NE(read, nullptr) << i;
        // Comparing bits is stricter than ==, which would let -0.0 pass for 0.0.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*read), std::bit_cast<std::uint64_t>(numbers[i]))
            << std::setprecision(17) << numbers[i] << " came back as " << *read;
    }
}

TEST(PresetsDocument, AwkwardDoublesReadBackBitForBit) {
    using limits = std::numeric_limits<double>;
    // Gathers the places where conversions slip: signed zeros, the limits, subnormals and their
    // border to the normal numbers, and integers around 2^53 = 9007199254740992. 2147483647.0
    // would fit a 32-bit integer but must stay a double.
    expectBitForBit({90147483648.6144616, 0.1, 0.30000000000000004, 1.0 / 3.0, 2.0 / 3.0, 0.0, -0.0, 3.0, -85.0,
                     limits::min(), limits::denorm_min(), -limits::denorm_min(), limits::max(), limits::lowest(),
                     limits::epsilon(), 2.2250738585072011e-308, 2.2250738585072014e-308, 1e23, 8.98846567431158e307,
                     9007199254740993.0, 9007199254740991.0, 1e21, 1e22, 123456789012345678901234567890.0,
                     4.35679977e-308, 1.7976931348623157e308, 5e-324, 1e-300, 7.2057594037927933e16,
                     0.000001, 1e-7, 100.0 / 3.0, 2147483647.0, 2147483648.5, -2147483649.0});
}

TEST(PresetsDocument, RandomDoublesReadBackBitForBit) {
    // The fixed seed makes a failure repeatable.
    std::mt19937_64 random(20261216);
    std::uniform_real_distribution<double> everyday(-1e12, 1e12);
    std::vector<double> numbers;
    // Any bit pattern of a finite double, and numbers of everyday size.
    while (numbers.size() < 10000) {
        // Random bits spread the numbers over all exponents, far more widely than a uniform range
        // would. Patterns with all exponent bits set are infinities or NaN and are drawn again.
        const double number = std::bit_cast<double>(random());
        if (std::isfinite(number)) {
            numbers.push_back(number);
        }
    }
    // Random bit patterns rarely land at ordinary magnitudes, so as many again are drawn between
    // -1e12 and 1e12.
    for (int i = 0; i < 10000; ++i) {
        numbers.push_back(everyday(random));
    }
    expectBitForBit(numbers);
}

TEST(PresetsDocument, UnwritableValuesAreWrittenInAReadableForm) {
    Presets presets;
    // Mixes kinds of broken UTF-8 with one good character: a lead byte without its continuation,
    // two bytes that never occur in UTF-8, an encoded surrogate, and at the end a valid dash that
    // must come through untouched.
    const std::string badText = "caf\xC3" "-\xFF\xFE-\xED\xA0\x80-ok \xE2\x80\x94";
    // The broken text is used as preset name, action, value and value key, since each of them is
    // written as a JSON string and one bad spot would spoil the whole document.
    presets.add(badText, {{"Act" + badText,
                           {{"nan", std::numeric_limits<double>::quiet_NaN()},
                            {"inf", std::numeric_limits<double>::infinity()},
                            {"ninf", -std::numeric_limits<double>::infinity()},
                            {"text", badText},
                            {"key" + badText, 1}},
                           true}});
    presets.add("second", {});

    const Presets back = Presets::fromJson(presets.toJson());
    ASSERT_EQ(back.items.size(), 2u) << presets.toJson();
    // Replacement goes by byte here: one mark for the lone lead byte, two for the invalid pair and
    // three for the surrogate.
    const std::string repaired = "caf\uFFFD-\uFFFD\uFFFD-\uFFFD\uFFFD\uFFFD-ok \u2014";
    EXPECT_EQ(back.items[0].name, repaired);
    ASSERT_EQ(back.items[0].steps.size(), 1u);
    EXPECT_EQ(back.items[0].steps[0].action, "Act" + repaired);
    const auto& v = back.items[0].steps[0].values;
    EXPECT_FALSE(v.contains("nan"));  // written as null, which is kept aside when read
    ASSERT_EQ(back.items[0].steps[0].keptValues.size(), 1u);
    EXPECT_EQ(back.items[0].steps[0].keptValues[0].text, R"("nan":null)");
    // JSON has no infinity, so the largest finite double with the same sign takes its place.
    EXPECT_EQ(v.at("inf"), ParamValue(std::numeric_limits<double>::max()));
    EXPECT_EQ(v.at("ninf"), ParamValue(-std::numeric_limits<double>::max()));
    EXPECT_EQ(v.at("text"), ParamValue(repaired));
    EXPECT_EQ(v.at("key" + repaired), ParamValue(std::int32_t{1}));
}

TEST(Presets, EditingOperations) {
    Presets presets;
    // Taken before the first edit, so that any time stamped later in the test is at least this.
    const auto before = system_clock::now();
    const auto a = presets.add("A", {{"Blur", {}, true}});
    EXPECT_GE(presets.find(a)->lastUsed, before);
    EXPECT_EQ(presets.find(a)->id.version(), boost::uuids::uuid::version_random_number_based);
    EXPECT_EQ(uuidText(a).size(), 36u);

    // The copy gets an identifier of its own; the result is empty when there is nothing to copy,
    // as the unknown identifier shows below.
    const auto copy = presets.duplicate(a);
    ASSERT_TRUE(copy);
    EXPECT_NE(*copy, a);
    const auto copy2 = presets.duplicate(*copy);
    ASSERT_TRUE(copy2);
    ASSERT_EQ(presets.items.size(), 3u);
    EXPECT_EQ(presets.items[1].name, "A copy");
    EXPECT_EQ(presets.items[2].name, "A copy copy");
    EXPECT_EQ(presets.items[2].steps.size(), 1u);

    const boost::uuids::uuid unknown = *parseUuid(kId2);
    EXPECT_FALSE(presets.duplicate(unknown));
    EXPECT_EQ(presets.find(unknown), nullptr);

    // An empty new name is ignored here, although add and the reader both accept a preset with an
    // empty name.
    presets.rename(a, "");
    EXPECT_EQ(presets.find(a)->name, "A");
    presets.rename(a, "Renamed");
    EXPECT_EQ(presets.find(a)->name, "Renamed");
    presets.rename(unknown, "X");

    // Reset to the epoch first, since the time from add would already satisfy the check and hide a
    // markUsed that does nothing.
    presets.find(a)->lastUsed = {};
    presets.markUsed(a);
    EXPECT_GE(presets.find(a)->lastUsed, before);

    presets.find(a)->lastUsed = {};
    presets.replaceSteps(a, {{"Crop", {}, false}, {"Rotate", {}, true}});
    EXPECT_EQ(presets.find(a)->steps.size(), 2u);
    EXPECT_EQ(presets.find(a)->name, "Renamed");
    EXPECT_GE(presets.find(a)->lastUsed, before);
    // Operations on an unknown identifier leave the list as it is; they do not create a preset.
    presets.replaceSteps(unknown, {});
    presets.markUsed(unknown);
    EXPECT_EQ(presets.items.size(), 3u);

    // A document may repeat an identifier; lookups take the first.
    Presets twice = Presets::fromJson(std::string("[{\"id\":\"") + kId1 + "\",\"name\":\"first\"},{\"id\":\"" + kId1 +
                                      "\",\"name\":\"second\"}]");
    EXPECT_EQ(twice.find(*parseUuid(kId1))->name, "first");
}

// Unlike find, which stops at the first match, remove must take every repeat, or the second would
// appear in place of the one just deleted.
TEST(Presets, RemoveErasesEveryPresetWithTheIdentifier) {
    Presets twice = Presets::fromJson(std::string("[{\"id\":\"") + kId1 + "\",\"name\":\"first\"},{\"id\":\"" + kId2 +
                                      "\",\"name\":\"other\"},{\"id\":\"" + kId1 + "\",\"name\":\"second\"}]");
    ASSERT_EQ(twice.items.size(), 3u);
    // A well-formed identifier that no preset has must remove nothing.
    twice.remove(*parseUuid("00000000-0000-4000-8000-000000000000"));
    EXPECT_EQ(twice.items.size(), 3u);
    twice.remove(*parseUuid(kId1));
    ASSERT_EQ(twice.items.size(), 1u);
    EXPECT_EQ(twice.items[0].name, "other");
    twice.remove(*parseUuid(kId2));
    EXPECT_TRUE(twice.items.empty());
    twice.remove(*parseUuid(kId2));
}

// The action's name comes from the step's meta data. The first step never sets enabled, so the
// test also relies on pipeline steps starting out enabled.
TEST(Presets, PipelineStepsBecomePresetSteps) {
    PipelineStep resize;
    resize.meta.name = "Resize";
    resize.values = {{"width", 800}};
    PipelineStep blur;
    blur.meta.name = "Blur";
    blur.enabled = false;
    const auto steps = toPresetSteps({resize, blur});
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].action, "Resize");
    EXPECT_EQ(steps[0].values, resize.values);
    EXPECT_TRUE(steps[0].enabled);
    EXPECT_EQ(steps[1].action, "Blur");
    EXPECT_FALSE(steps[1].enabled);
}

TEST(RelativeAge, Boundaries) {
    const auto now = at(1'800'000'000);
    // Units are cut off, never rounded up: 59.999 seconds is still "just now", 6 days 23 hours is
    // "6d ago", and 30 days / 7 = 4.28 gives "4w ago". A time in the future also reads "just now".
    const std::pair<system_clock::duration, const char*> cases[] = {
        {-5min, "just now"},
        {0s, "just now"},
        {59s, "just now"},
        {59s + 999ms, "just now"},
        {60s, "1m ago"},
        {3599s, "59m ago"},
        {1h, "1h ago"},
        {23h + 59min, "23h ago"},
        {24h, "1d ago"},
        {6 * 24h + 23h, "6d ago"},
        {7 * 24h, "1w ago"},
        {30 * 24h, "4w ago"},
    };
    for (const auto& [age, text] : cases) {
        EXPECT_EQ(formatRelativeAge(now - age, now), text) << std::chrono::duration_cast<std::chrono::seconds>(age).count();
    }
    // Far apart in both directions, without overflow.
    EXPECT_EQ(formatRelativeAge(system_clock::time_point::min(), system_clock::time_point::max()).back(), 'o');
    EXPECT_EQ(formatRelativeAge(system_clock::time_point::max(), system_clock::time_point::min()), "just now");
}

// Guards stored data against a silent overwrite: when the stored text cannot be read, savePresets
// must report it and change nothing until the caller asks for replacement.
TEST(PresetsStorage, UnreadableStoredPresetsAreNotReplacedUnasked) {
    testsupport::TempDir dir;
    SettingsStore store(dir / "pelmor.db");
    Presets presets;
    const auto id = presets.add("mine", {});

    // A readable document (or none) is replaced as usual, then the active preset is written.
    ASSERT_TRUE(savePresets(store, presets, id));
    EXPECT_EQ(store.presetsJson(), presets.toJson());
    EXPECT_EQ(store.activePresetId(), id);

    // NaN is not JSON, so this one value makes the whole document unreadable, the otherwise good
    // preset included.
    const std::string damaged = R"([{"id":")" + std::string(kId1) + R"(","name":"old","steps":[{"values":{"x":NaN}}]}])";
    store.setPresetsJson(damaged);
    EXPECT_TRUE(Presets::fromJson(store.presetsJson()).items.empty());
    const auto refused = savePresets(store, presets, std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), FrontEndError::StoredPresetsUnreadable);
    EXPECT_EQ(store.presetsJson(), damaged);
    // The refused call asked for no active preset, so the old one still being set shows that this
    // setting was not written either.
    EXPECT_EQ(store.activePresetId(), id);

    // The user chose to replace them.
    ASSERT_TRUE(savePresets(store, presets, std::nullopt, true));
    EXPECT_EQ(store.presetsJson(), presets.toJson());
    EXPECT_FALSE(store.activePresetId());

    // Blank text holds nothing that could be lost, so it counts as no document and needs no
    // permission.
    for (const char* harmless : {"", "  "}) {
        store.setPresetsJson(harmless);
        EXPECT_TRUE(savePresets(store, presets, id)) << harmless;
    }
    // JSON that is not a list of presets holds something this program cannot read.
    for (const char* other : {"null", "{}", R"({"presets":[]})"}) {
        // These parse as JSON and read as no presets, exactly like an empty list, so the refusal
        // cannot rest on the item count alone.
        store.setPresetsJson(other);
        EXPECT_FALSE(savePresets(store, presets, id)) << other;
        EXPECT_EQ(store.presetsJson(), other);
    }
}

}  // namespace
}  // namespace pelmor::casabel
