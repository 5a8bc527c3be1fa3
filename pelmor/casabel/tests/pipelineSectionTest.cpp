/*
 * Checks PipelineSection through its step list, its two signals and the actions it builds, and
 * detail::moveItem on plain integers. Steps enter through appendStep or setSteps, are checked by
 * allEnabledStepsValid and are turned into actions by buildActions, which yields either the list
 * or a message made of the failing step's name and the reason. A registered probe action hands its
 * values back through params(), so a test can see what a step passed on. Signals are recorded as
 * text in arrival order, which lets a test compare both which ones fired and their sequence.
 */
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "pelmor/casabel/pipeline/moveItem.hpp"
#include "pelmor/casabel/pipeline/pipelineSection.hpp"
#include "pelmor/casabel/tests/catalogueFixture.hpp"
#include "pelmor/image/actionRegistry.hpp"
#include "pelmor/image/actions/builtinActions.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/validation.hpp"

namespace pelmor::casabel {
namespace {

using pelmor::image::ActionMeta;
using pelmor::image::IntRange;
using pelmor::image::ParamMap;
using pelmor::image::ParamMeta;
using pelmor::image::ParamValue;

// Checked at compile time. is_base_of_v ignores access, so private inheritance would pass as well.
static_assert(std::is_base_of_v<vistral::ui::Widget, PipelineSection>);

// Remembers the values it was made with, so a test can see what a step handed over.
class ProbeAction final : public pelmor::image::Action {
public:
    explicit ProbeAction(ParamMap values) : values_(std::move(values)) {}
    std::error_code perform(vips::VImage&) override { return {}; }
    // Lists no parameters, unlike the registered probeMeta: a step takes its parameter list from
    // the registry entry, and a test reads the values back from params().
    ActionMeta meta() override { return {"Probe", {}, "probe", "", "Test"}; }
    ParamMap params() override { return values_; }

private:
    ParamMap values_;
};

using test::intParam;

ActionMeta probeMeta(std::vector<ParamMeta> params) {
    return ActionMeta{"Probe", std::move(params), "probe", "records its values", "Test"};
}

// The factory accepts whatever values it gets and returns no error, so a probe step that fails to
// build was stopped before the factory.
void registerProbe(std::vector<ParamMeta> params) {
    pelmor::image::registerAction(probeMeta(std::move(params)), [](const ParamMap& values) {
        return std::expected<std::unique_ptr<pelmor::image::Action>, std::error_code>(
            std::make_unique<ProbeAction>(values));
    });
}

class Pipeline : public ::testing::Test {
protected:
    // The registry is process-wide: each test starts from the built-in actions and a probe.
    void SetUp() override {
        // "a" is listed twice, with defaults 1 and 3, which
        // RepeatedParameterNameKeepsItsFirstDefault relies on.
        registerProbe({intParam("a", 1), intParam("b", 2), intParam("a", 3)});
        section.changed().connect([this] { signals.push_back("changed"); });
        section.heightChanged().connect([this] { signals.push_back("height"); });
    }

    // Dereferences the lookup unchecked, so the name must be registered. The result is a copy,
    // which a test can alter without touching the registry.
    static ActionMeta action(std::string_view name) { return pelmor::image::findAction(name)->meta; }

    std::vector<std::string> names() const {
        std::vector<std::string> list;
        for (const PipelineStep& step : section.steps()) {
            list.push_back(step.meta.name);
        }
        return list;
    }

    // Folds both outcomes into one string, so an unexpected success shows up as "(built)" in the
    // failed comparison.
    std::string buildError() const {
        const auto actions = section.buildActions();
        return actions ? std::string{"(built)"} : actions.error();
    }

    // Declared before the section, so it is constructed first and destroyed after it.
    test::BuiltinCatalogue catalogue;
    PipelineSection section;
    std::vector<std::string> signals;
};

using Signals = std::vector<std::string>;

TEST_F(Pipeline, EmptyPipelineIsValidBuildsNothingAndClearIsSilent) {
    EXPECT_TRUE(section.steps().empty());
    EXPECT_TRUE(section.allEnabledStepsValid());
    const auto actions = section.buildActions();
    ASSERT_TRUE(actions.has_value());
    EXPECT_TRUE(actions->empty());
    section.clear();
    EXPECT_TRUE(signals.empty());
}

TEST_F(Pipeline, AppendedStepIsEnabledWithEveryDefaultAndAFullCopyOfTheAction) {
    const ActionMeta resize = action("Resize");
    section.appendStep(resize);
    // One pair per appended step, with the height signal ahead of the change signal.
    EXPECT_EQ(signals, (Signals{"height", "changed"}));
    ASSERT_EQ(section.steps().size(), 1u);
    const PipelineStep& step = section.steps()[0];
    EXPECT_TRUE(step.enabled);
    EXPECT_EQ(step.meta.name, "Resize");
    EXPECT_EQ(step.meta.icon, resize.icon);
    EXPECT_EQ(step.meta.category, resize.category);
    EXPECT_EQ(step.meta.description, resize.description);
    ASSERT_EQ(step.meta.params.size(), resize.params.size());
    ASSERT_EQ(step.values.size(), resize.params.size());
    for (const ParamMeta& param : resize.params) {
        EXPECT_EQ(step.values.at(param.name), param.defaultValue) << param.name;
    }

    section.appendStep(action("Grayscale"));
    section.appendStep(resize);  // the same action again is a step of its own
    EXPECT_EQ(names(), (std::vector<std::string>{"Resize", "Grayscale", "Resize"}));
    // Grayscale has no parameters, so its step is enabled with an empty value map.
    EXPECT_TRUE(section.steps()[1].values.empty());
    EXPECT_TRUE(section.steps()[1].enabled);
}

TEST_F(Pipeline, RepeatedParameterNameKeepsItsFirstDefault) {
    section.appendStep(action("Probe"));
    // The probe's second "a" must not overwrite the first: the map ends up with two entries and
    // "a" at 1, not 3.
    EXPECT_EQ(section.steps()[0].values, (ParamMap{{"a", 1}, {"b", 2}}));
}

TEST_F(Pipeline, RemoveAndClear) {
    for (const char* name : {"Resize", "Crop", "Rotate"}) {
        section.appendStep(action(name));
    }
    signals.clear();
    section.removeStep(1);
    EXPECT_EQ(names(), (std::vector<std::string>{"Resize", "Rotate"}));
    EXPECT_EQ(signals, (Signals{"height", "changed"}));
    signals.clear();
    section.removeStep(2);  // no such step: nothing happens
    EXPECT_EQ(names(), (std::vector<std::string>{"Resize", "Rotate"}));
    EXPECT_TRUE(signals.empty());

    signals.clear();
    section.clear();
    EXPECT_TRUE(section.steps().empty());
    EXPECT_EQ(signals, (Signals{"height", "changed"}));
    signals.clear();
    // The pipeline is already empty here, and clearing it again raises no signal.
    section.clear();
    EXPECT_TRUE(signals.empty());
}

TEST_F(Pipeline, PresetStepsReplaceThePipeline) {
    section.appendStep(action("Grayscale"));
    signals.clear();
    // Three of these five entries become steps; the second and third match no registered action
    // and are dropped without an error. In a kept entry, values for unknown parameters are
    // dropped, given ones replace the default, and omitted ones take it: Probe gets "a" as 1 and
    // "b" as 7.
    const std::vector<PresetStep> preset{
        {"Rotate", {{"degrees", 180.0}, {"notAParameter", 5}}, false},
        {"NoSuchAction", {{"degrees", 180.0}}, true},
        {"resize", {}, true},  // names match case-sensitively
        {"Probe", {{"b", 7}}, true},
        {"Rotate", {}, true},
    };
    section.setSteps(preset);
    EXPECT_EQ(signals, (Signals{"height", "changed"}));
    EXPECT_EQ(names(), (std::vector<std::string>{"Rotate", "Probe", "Rotate"}));
    const auto& steps = section.steps();
    EXPECT_EQ(steps[0].values, (ParamMap{{"degrees", 180.0}}));
    EXPECT_FALSE(steps[0].enabled);
    EXPECT_EQ(steps[1].values, (ParamMap{{"a", 1}, {"b", 7}}));
    EXPECT_TRUE(steps[1].enabled);
    EXPECT_EQ(steps[2].values, (ParamMap{{"degrees", 90.0}}));
    // The parameter list comes from the registry, as this preset entry carried no values at all.
    EXPECT_EQ(steps[2].meta.params.size(), 1u);
}

// Unlike clear, setSteps signals even when the pipeline was empty and stays empty, also when the
// entries it got were all dropped.
TEST_F(Pipeline, EmptyPresetStillRebuildsAndSignals) {
    section.setSteps({});
    EXPECT_EQ(signals, (Signals{"height", "changed"}));
    section.setSteps({{"NoSuchAction", {}, true}});
    EXPECT_EQ(signals, (Signals{"height", "changed", "height", "changed"}));
    EXPECT_TRUE(section.steps().empty());
}

TEST_F(Pipeline, EnabledStepsBecomeActionsWithTheirValuesInOrder) {
    section.setSteps({
        {"Probe", {{"a", 10}, {"b", 20}}, true},
        {"Rotate", {{"degrees", 270.0}}, true},
        {"Crop", {{"width", 0}}, false},  // disabled: neither checked nor built
        {"Grayscale", {}, true},
    });
    EXPECT_TRUE(section.allEnabledStepsValid());
    auto actions = section.buildActions();
    ASSERT_TRUE(actions.has_value()) << actions.error();
    ASSERT_EQ(actions->size(), 3u);
    EXPECT_EQ((*actions)[0]->params(), (ParamMap{{"a", 10}, {"b", 20}}));
    EXPECT_EQ((*actions)[1]->meta().name, "Rotate");
    EXPECT_EQ((*actions)[1]->params(), (ParamMap{{"degrees", 270.0}}));
    // Disabled steps leave no gap in the result, so indices can differ: Grayscale is step 3 but
    // action 2.
    EXPECT_EQ((*actions)[2]->meta().name, "Grayscale");
    EXPECT_TRUE(signals.size() == 2u);  // building and checking change nothing
}

TEST_F(Pipeline, FirstFailingEnabledStepIsNamedWithTheEngineMessage) {
    section.setSteps({
        {"Rotate", {}, true},
        {"Crop", {{"width", 0}}, true},
        {"Resize", {{"width", -5}}, true},
    });
    EXPECT_FALSE(section.allEnabledStepsValid());
    // Crop and Resize are both out of range; the message names Crop because it comes first, and
    // the valid Rotate ahead of it is passed over.
    EXPECT_EQ(buildError(), "Crop: Parameter out of range");
}

TEST_F(Pipeline, ActionsThatChangedSinceTheStepWasMadeFailTheBuild) {
    // The step keeps the copy of the action it was made from; the registry now wants more.
    ActionMeta olderCrop = action("Crop");
    // Drops "height" from the step's copy only. The validity check goes by that copy and passes,
    // while the build goes by the registry entry, which still requires a height. A valid pipeline
    // can therefore still fail to build.
    std::erase_if(olderCrop.params, [](const ParamMeta& param) { return param.name == "height"; });
    section.appendStep(olderCrop);
    EXPECT_TRUE(section.allEnabledStepsValid());
    EXPECT_EQ(buildError(), "Crop: Missing parameter");

    section.setSteps({{"Probe", {}, true}});
    // The step has to be made before the entry is erased, because setSteps drops names that the
    // registry lacks.
    std::erase_if(pelmor::image::actionRegistry(),
                  [](const pelmor::image::RegistryEntry& entry) { return entry.meta.name == "Probe"; });
    EXPECT_EQ(buildError(), "Probe: Unknown action");
}

TEST_F(Pipeline, PresetValueOfTheWrongTypeIsKeptAndReportedInvalid) {
    section.setSteps({{"Resize", {{"width", std::string{"800"}}}, true}});
    // The text is stored as it came, with no conversion to the number 800; the mismatch surfaces
    // in the check and in the build.
    EXPECT_EQ(section.steps()[0].values.at("width"), ParamValue{std::string{"800"}});
    EXPECT_FALSE(section.allEnabledStepsValid());
    EXPECT_EQ(buildError(), "Resize: Invalid parameter type");

    // Disabled, the same step blocks nothing.
    section.setSteps({{"Resize", {{"width", std::string{"800"}}}, false}, {"Rotate", {}, true}});
    EXPECT_TRUE(section.allEnabledStepsValid());
    const auto actions = section.buildActions();
    ASSERT_TRUE(actions.has_value()) << actions.error();
    EXPECT_EQ(actions->size(), 1u);
}

// A stored preset may hold any alternative for any parameter of any action: none of them may
// throw, and whatever the check rejects must also fail the build with the step's name.
TEST_F(Pipeline, NoWrongTypedValueOfAnyBuiltInActionThrows) {
    // Booleans, integers, doubles and strings, including zero, negative, large and empty ones.
    // Some of them suit some parameters, so the loop does not expect each one to be rejected.
    const std::vector<ParamValue> candidates{true, 0, 7, 1e9, 0.5, -1.0, std::string{}, std::string{"x"}};
    for (const ActionMeta& meta : pelmor::image::listActions()) {
        for (const ParamMeta& param : meta.params) {
            for (const ParamValue& value : candidates) {
                section.setSteps({{meta.name, {{param.name, value}}, true}});
                const std::string where = meta.name + "." + param.name + " holding alternative " +
                                          std::to_string(value.index());
                // Starts as true so that, if the check throws, the block for rejected values is
                // skipped and the throw is the failure reported.
                bool valid = true;
                EXPECT_NO_THROW(valid = section.allEnabledStepsValid()) << where;
                std::expected<PipelineSection::ActionList, std::string> actions;
                EXPECT_NO_THROW(actions = section.buildActions()) << where;
                // Holds in one direction: a rejected step must not build, while an accepted one
                // may do either.
                if (!valid) {
                    ASSERT_FALSE(actions.has_value()) << where;
                    // rfind with position 0 can match only at the very start, so this is a prefix
                    // test.
                    EXPECT_EQ(actions.error().rfind(meta.name + ": ", 0), 0u) << where << ": " << actions.error();
                }
            }
        }
    }
}

// Only the watermark needs a choice first: the file its text or image comes from.
TEST_F(Pipeline, EveryBuiltInActionButTheWatermarkBuildsFromItsDefaults) {
    std::size_t count = 0;
    for (const ActionMeta& meta : pelmor::image::listActions()) {
        if (meta.name != "Probe" && meta.name != "Watermark") {
            section.appendStep(meta);
            ++count;
        }
    }
    // Adding or removing a built-in action changes this number. The probe and the watermark are
    // not counted.
    EXPECT_EQ(count, 25u);
    EXPECT_TRUE(section.allEnabledStepsValid());
    const auto actions = section.buildActions();
    ASSERT_TRUE(actions.has_value()) << actions.error();
    ASSERT_EQ(actions->size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        // The indices line up here because each appended step is enabled.
        EXPECT_EQ((*actions)[i]->meta().name, section.steps()[i].meta.name);
    }

    section.appendStep(action("Watermark"));
    // One invalid step is enough to make the whole pipeline invalid and the build fail, though the
    // 25 steps before it are fine.
    EXPECT_FALSE(section.allEnabledStepsValid());
    EXPECT_EQ(buildError(), "Watermark: Required parameter is empty");
}

// The target is the index the item has afterwards: moving 0 to 3 turns {0, 1, 2, 3} into {1, 2, 3,
// 0}. For neighbours, 1 to 2 and 2 to 1 give the same list. Equal indices, or either index at 4,
// one past the end, return false and leave the list untouched.
TEST(MoveItem, StepLandsAtTheTargetAndTheOthersCloseUp) {
    const struct {
        std::size_t from;
        std::size_t to;
        std::vector<int> result;
        bool moved;
    } cases[] = {
        {0, 3, {1, 2, 3, 0}, true},
        {3, 0, {3, 0, 1, 2}, true},
        {1, 2, {0, 2, 1, 3}, true},
        {2, 1, {0, 2, 1, 3}, true},
        {0, 1, {1, 0, 2, 3}, true},
        {2, 2, {0, 1, 2, 3}, false},
        {4, 0, {0, 1, 2, 3}, false},
        {0, 4, {0, 1, 2, 3}, false},
    };
    for (const auto& c : cases) {
        // A fresh list for each case, so a failed move cannot spoil the cases after it.
        std::vector<int> items{0, 1, 2, 3};
        EXPECT_EQ(detail::moveItem(items, c.from, c.to), c.moved) << c.from << " to " << c.to;
        EXPECT_EQ(items, c.result) << c.from << " to " << c.to;
    }
}

}  // namespace
}  // namespace pelmor::casabel
