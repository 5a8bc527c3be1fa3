/*
 * Checks that actions are found by exact name, validated before they are made, and replaced in
 * place when registered again. Each factory captures a tag that its action hands back through
 * params(), which shows which registration made it. No test removes what it registers, so listings
 * are compared with each other, not with a fixed count.
 */
#include <gtest/gtest.h>

#include "pelmor/image/actionRegistry.hpp"
#include "pelmor/image/imageError.hpp"

namespace pelmor::image {
namespace {

class TaggedAction : public Action {
public:
    explicit TaggedAction(int tag) : tag_(tag) {}
    std::error_code perform(vips::VImage&) override { return {}; }
    ActionMeta meta() override { return {"Tagged", {}, "", "", ""}; }
    ParamMap params() override { return {{"tag", tag_}}; }

private:
    int tag_;
};

ActionMeta metaNamed(std::string name, std::vector<ParamMeta> params = {}) {
    return ActionMeta{std::move(name), std::move(params), "icon", "does things", "Adjust"};
}

// The counter is held by pointer, so it must be alive whenever the factory runs.
ActionFactory factoryWithTag(int tag, int* calls = nullptr) {
    return [tag, calls](const ParamMap&) -> std::expected<std::unique_ptr<Action>, std::error_code> {
        if (calls != nullptr) {
            ++*calls;
        }
        return std::make_unique<TaggedAction>(tag);
    };
}

int tagOf(const std::unique_ptr<Action>& action) {
    return std::get<std::int32_t>(action->params().at("tag"));
}

TEST(ActionRegistry, CreatesByExactNameAfterValidation) {
    ParamMeta width;
    width.name = "width";
    width.defaultValue = 800;
    width.constraint = IntRange{1, 10000, {}};
    int calls = 0;
    registerAction(metaNamed("Widen", {width}), factoryWithTag(1, &calls));

    EXPECT_EQ(createAction("widen", {{"width", 5}}).error(), make_error_code(ErrorCode::UnknownAction));
    // The default of 800 does not stand in for a width left out.
    EXPECT_EQ(createAction("Widen", {}).error(), make_error_code(ErrorCode::MissingParameter));
    EXPECT_EQ(createAction("Widen", {{"width", 0}}).error(), make_error_code(ErrorCode::ParameterOutOfRange));
    // All three refusals came before the factory was reached.
    EXPECT_EQ(calls, 0);

    // A parameter the meta does not declare is no reason to refuse.
    auto action = createAction("Widen", {{"width", 5}, {"unrelated", true}});
    ASSERT_TRUE(action);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(tagOf(*action), 1);
}

TEST(ActionRegistry, ReRegisteringReplacesInPlace) {
    registerAction(metaNamed("First"), factoryWithTag(1));
    registerAction(metaNamed("Second"), factoryWithTag(2));
    const auto before = listActions();

    auto replaced = metaNamed("First");
    replaced.description = "replaced";
    registerAction(replaced, factoryWithTag(3));

    const auto after = listActions();
    // Equal sizes keep before[i] in range in the loop below.
    ASSERT_EQ(after.size(), before.size());
    const auto first = findAction("First");
    ASSERT_NE(first, actionRegistry().end());
    EXPECT_EQ(first->meta.description, "replaced");
    // Erasing and appending would put First behind Second, though the size stayed the same.
    EXPECT_LT(first - actionRegistry().begin(), findAction("Second") - actionRegistry().begin());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].name, before[i].name);
    }
    auto action = createAction("First", {});
    ASSERT_TRUE(action);
    EXPECT_EQ(tagOf(*action), 3);
}

TEST(ActionRegistry, UnknownNameIsTheEnd) {
    EXPECT_EQ(findAction("No Such Action"), actionRegistry().end());
}

}  // namespace
}  // namespace pelmor::image
