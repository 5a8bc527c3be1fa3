/*
 * Drives a PresetsPopup with simulated clicks and keys and checks what it does to the preset list,
 * the active id and its own layout. The fixture owns the presets, the active id and the pipeline;
 * the popup gets pointers to the first two and a callback that returns a copy of the third. A test
 * can therefore edit that state directly and see what the next rebuild makes of it. Results come
 * back through the applied and changed signals, gathered in appliedIds and changes. Presets are
 * filled in before open is called, and clicks and keys follow it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pelmor/casabel/data/presets.hpp"
#include "pelmor/casabel/mainWindow/presetRow.hpp"
#include "pelmor/casabel/mainWindow/presetsPopup.hpp"
#include "uiTestSupport.hpp"
#include "vistral/ui/controls/textField.hpp"
#include "vistral/ui/window.hpp"
#include "windowTestSupport.hpp"

namespace pelmor::casabel {
namespace {

using namespace std::chrono_literals;
using std::chrono::system_clock;
using test::all;
using test::buttonWithText;
using test::buttonWithTooltip;
using test::clickOn;
using test::labelTexts;

// Each step gets a width of 800 whatever its action, which gives a test an integer to alter when
// it needs the pipeline to differ from a preset.
std::vector<PresetStep> steps(std::initializer_list<const char*> names) {
    std::vector<PresetStep> out;
    for (const char* name : names) out.push_back(PresetStep{name, {{"width", 800}}, true});
    return out;
}

class PresetsPopupTest : public testing::Test {
protected:
    PresetsPopupTest() {
        anchor = window.addChild(std::make_unique<vistral::ui::Widget>(vistral::ui::Rect(10, 10, 90, 30)));
        window.setVisible(true);
        testsupport::pump();
    }
    // Drops the popup and pumps once more while the window, the timers and the data it points at
    // are still alive.
    ~PresetsPopupTest() override {
        popup.reset();
        testsupport::pump();
    }

    // Assigning a new popup destroys the one before, so a test that opens several closes each
    // first. The counters are not reset between calls.
    void open() {
        popup = std::make_unique<PresetsPopup>(anchor, &presets, &activeId, [this] { return pipeline; });
        popup->applied.connect([this](const boost::uuids::uuid& id) { appliedIds.push_back(id); });
        popup->changed.connect([this] { ++changes; });
        window.openPopup(popup.get());
        // The position checks rely on this explicit centred placement.
        popup->reposition(vistral::ui::Popup::Placement::Centered);
        testsupport::pump();
    }

    // Searched afresh on each call, so that no row pointer is kept across a rebuild. An index past
    // the end makes row() throw through at() instead of reading out of bounds.
    std::vector<PresetRow*> rows() const { return all<PresetRow>(popup->rowsContainer()); }
    PresetRow* row(std::size_t i) const { return rows().at(i); }
    void clickRowButton(std::size_t i, const std::string& tooltip) { clickOn(input, buttonWithTooltip(row(i), tooltip)); }
    void clickFooter(const std::string& text) { clickOn(input, buttonWithText(popup->footer(), text)); }
    // The text goes with keys that type a character; it stays null for Return and Escape.
    void key(SDL_Keycode code, const char* text = nullptr) {
        input.key(code, text);
        testsupport::pump();
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const Preset& p : presets.items) out.push_back(p.name);
        return out;
    }

    // The application and the timers come before the window, so they exist when it is constructed
    // and outlive it.
    test::TestApplication app;
    test::ManualTimers timers;
    vistral::ui::Window window{vistral::ui::Rect(0, 0, 960, 720), "presets"};
    testsupport::WindowInput input{window};
    vistral::ui::Widget* anchor = nullptr;
    Presets presets;
    std::optional<boost::uuids::uuid> activeId;
    std::vector<PresetStep> pipeline = steps({"Resize", "Sharpen"});
    std::unique_ptr<PresetsPopup> popup;
    std::vector<boost::uuids::uuid> appliedIds;
    int changes = 0;
};

TEST_F(PresetsPopupTest, HeightFollowsThePresetCountAndStaysCentred) {
    // From one to five presets the height is 160 + 60 per row, as in 160 + 3 * 60 = 340. Six would
    // need 520 but stop at 504, and nine stay there. The empty list is taller than a single row,
    // at 254, and shows a message. With three presets the top edge is at (720 - 340) / 2 = 190.
    const std::pair<int, int> cases[] = {{0, 254}, {1, 220}, {2, 280}, {3, 340}, {4, 400}, {5, 460}, {6, 504}, {9, 504}};
    for (const auto& [count, height] : cases) {
        presets.items.clear();
        for (int i = 0; i < count; ++i) presets.add("P" + std::to_string(i), {});
        open();
        EXPECT_EQ(popup->height(), height) << count;
        EXPECT_EQ(popup->width(), 560);
        EXPECT_EQ(popup->rect().left, (960 - 560) / 2);
        EXPECT_EQ(popup->rect().top, (720 - height) / 2) << count;
        EXPECT_EQ(rows().size(), static_cast<std::size_t>(count));
        const auto texts = labelTexts(popup->rowsContainer());
        // Compares two booleans, so the message must be there for zero presets and absent for any
        // other count.
        EXPECT_EQ(std::find(texts.begin(), texts.end(), "No saved presets yet.") != texts.end(), count == 0);
        popup->close();
    }
}

TEST_F(PresetsPopupTest, SummaryLines) {
    const auto now = system_clock::now();
    // The same "now" goes into the preset and the summary call, so the age is exactly three hours
    // however slowly the test runs.
    Preset preset{{}, "P", steps({"Resize", "Sharpen"}), now - 3h};
    EXPECT_EQ(presetSummary(preset, now), "resize · sharpen · used 3h ago");
    // A disabled step is left out of the summary, and with all of them disabled the text is the
    // same as for an empty list.
    preset.steps[0].enabled = false;
    preset.steps[1].action = "Auto-Orient";
    EXPECT_EQ(presetSummary(preset, now), "auto-orient · used 3h ago");
    preset.steps[1].enabled = false;
    preset.lastUsed = now;
    EXPECT_EQ(presetSummary(preset, now), "no steps · used just now");
    preset.steps.clear();
    EXPECT_EQ(presetSummary(preset, now), "no steps · used just now");
}

TEST_F(PresetsPopupTest, OnlyTheActiveRowIsACardAndOffersSaveWhenItDiffersFromThePipeline) {
    const auto same = presets.add("Same", pipeline);
    presets.add("Other", steps({"Blur"}));
    activeId = same;
    open();
    EXPECT_TRUE(row(0)->isActive());
    EXPECT_FALSE(row(1)->isActive());
    EXPECT_EQ(buttonWithText(row(0), "Save"), nullptr);
    EXPECT_EQ(buttonWithText(row(1), "Save"), nullptr);

    // The pipeline is edited: the next rebuild offers Save on the active row only.
    pipeline[1].values["width"] = 801;
    // Duplicating another row is what brings the rebuild about: the popup reads the pipeline
    // through its callback, so the edit alone tells it nothing. The copy does not become active.
    clickRowButton(1, "Duplicate");
    ASSERT_EQ(rows().size(), 3u);
    EXPECT_EQ(names(), (std::vector<std::string>{"Same", "Other", "Other copy"}));
    EXPECT_EQ(activeId, same);
    EXPECT_EQ(changes, 1);
    ASSERT_NE(buttonWithText(row(0), "Save"), nullptr);
    EXPECT_EQ(buttonWithText(row(2), "Save"), nullptr);

    // Put back to its default value, so that the recent time checked below must come from Save.
    presets.find(same)->lastUsed = {};
    clickOn(input, buttonWithText(row(0), "Save"));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(std::get<std::int32_t>(presets.find(same)->steps[1].values.at("width")), 801);
    EXPECT_GT(presets.find(same)->lastUsed, system_clock::now() - 1min);
    // Save copied the pipeline into the preset, so the two match again and the button goes.
    EXPECT_EQ(buttonWithText(row(0), "Save"), nullptr);

    // A disabled step or another step order is a difference too.
    pipeline[0].enabled = false;
    clickRowButton(1, "Duplicate");
    EXPECT_NE(buttonWithText(row(0), "Save"), nullptr);
}

TEST_F(PresetsPopupTest, ItsButtonsShowTheirTooltipsOnHover) {
    presets.add("Mine", steps({"Blur"}));
    open();
    test::expectTooltipShown(input, window, buttonWithTooltip(popup.get(), "Close"));
    for (const char* tooltip : {"Rename", "Duplicate", "Delete"}) {
        test::expectTooltipShown(input, window, buttonWithTooltip(row(0), tooltip));
    }
    // Hovering and showing tooltips must not close the popup.
    EXPECT_TRUE(popup->isAttached());
}

TEST_F(PresetsPopupTest, SelectingARowAppliesItAndCloses) {
    presets.add("A", {});
    const auto b = presets.add("B", steps({"Blur"}));
    presets.find(b)->lastUsed = {};
    open();
    // Clicks the row's second child, so the test depends on the order of a row's children.
    clickOn(input, row(1)->children().at(1).get());
    EXPECT_EQ(appliedIds, std::vector<boost::uuids::uuid>{b});
    EXPECT_EQ(activeId, b);
    EXPECT_GT(presets.find(b)->lastUsed, system_clock::now() - 1min);
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(popup->isAttached());
    // Applying reports through applied alone, even though it also updates lastUsed and the active
    // id. The list order stays as it was.
    EXPECT_EQ(changes, 0);
}

TEST_F(PresetsPopupTest, RenameTrimsIgnoresBlanksAndEndsWithEnterOrEscape) {
    const auto a = presets.add("Alpha", {});
    presets.add("Beta", {});
    open();
    clickRowButton(0, "Rename");
    ASSERT_NE(row(0)->nameField(), nullptr);
    EXPECT_EQ(popup->activeField(), row(0)->nameField());
    EXPECT_TRUE(row(0)->nameField()->hasFocus());
    EXPECT_EQ(row(0)->nameField()->text(), "Alpha");
    // The row keeps its buttons beside the field.
    EXPECT_NE(buttonWithTooltip(row(0), "Delete"), nullptr);

    key(SDLK_x, "x");
    // The typed letter lands after the existing text, so opening the field neither selects the
    // name nor puts the caret in front.
    EXPECT_EQ(row(0)->nameField()->text(), "Alphax");
    row(0)->nameField()->setText("  Gamma \t");
    key(SDLK_RETURN);
    EXPECT_EQ(names(), (std::vector<std::string>{"Gamma", "Beta"}));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(row(0)->nameField(), nullptr);

    clickRowButton(0, "Rename");
    row(0)->nameField()->setText("   ");
    key(SDLK_RETURN);
    // A name of blanks is turned down: the old one stays and changed is not raised.
    EXPECT_EQ(presets.find(a)->name, "Gamma");
    EXPECT_EQ(changes, 1);

    // Enter without an edit writes the same name again.
    clickRowButton(0, "Rename");
    key(SDLK_RETURN);
    EXPECT_EQ(changes, 2);

    // Escape drops the edit; a rename on a second row drops the first.
    clickRowButton(0, "Rename");
    row(0)->nameField()->setText("Lost");
    // At most one row is being renamed at a time, and the edit dropped here is not saved.
    clickRowButton(1, "Rename");
    EXPECT_EQ(row(0)->nameField(), nullptr);
    ASSERT_NE(row(1)->nameField(), nullptr);
    // Escape works in two stages: the first ends the rename and leaves the popup open, the second
    // closes it.
    key(SDLK_ESCAPE);
    EXPECT_EQ(names(), (std::vector<std::string>{"Gamma", "Beta"}));
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(popup->isAttached());
    key(SDLK_ESCAPE);
    EXPECT_FALSE(popup->isAttached());
}

TEST_F(PresetsPopupTest, DeleteAsksInTheFooterAndClearsTheActivePreset) {
    presets.add("Keep", {});
    const auto gone = presets.add("Gone", {});
    activeId = gone;
    open();
    clickRowButton(1, "Delete");
    // The question takes over the footer, and Cancel brings the usual button back.
    EXPECT_EQ(labelTexts(popup->footer()), std::vector<std::string>{"Delete \"Gone\"?"});
    clickFooter("Cancel");
    EXPECT_EQ(names().size(), 2u);
    EXPECT_NE(buttonWithText(popup->footer(), "New preset from current settings"), nullptr);

    clickRowButton(1, "Delete");
    clickFooter("Delete");
    EXPECT_EQ(names(), std::vector<std::string>{"Keep"});
    EXPECT_FALSE(activeId);
    EXPECT_EQ(changes, 1);
    // The height for one preset, so the popup shrinks along with the list.
    EXPECT_EQ(popup->height(), 220);

    // Escape while asking closes the whole popup; nothing is deleted.
    clickRowButton(0, "Delete");
    // Return does not confirm the deletion; the preset is still there afterwards.
    key(SDLK_RETURN);
    EXPECT_EQ(names().size(), 1u);
    key(SDLK_ESCAPE);
    EXPECT_FALSE(popup->isAttached());
    EXPECT_EQ(names().size(), 1u);
}

TEST_F(PresetsPopupTest, ANewPresetFromThePipelineBecomesActiveWithoutApplying) {
    presets.add("Old", {});
    open();
    clickFooter("New preset from current settings");
    ASSERT_NE(popup->activeField(), nullptr);
    EXPECT_EQ(popup->activeField()->text(), "New preset");
    EXPECT_TRUE(popup->activeField()->hasFocus());

    popup->activeField()->setText(" \t ");
    // A blank name creates nothing and keeps the field open for another try.
    clickFooter("Create");
    EXPECT_EQ(names().size(), 1u);
    ASSERT_NE(popup->activeField(), nullptr);

    popup->activeField()->setText("  Web export ");
    key(SDLK_RETURN);
    ASSERT_EQ(names(), (std::vector<std::string>{"Old", "Web export"}));
    // The new preset becomes active, but applied stays silent because its steps were just taken
    // from the current pipeline. For the same reason its row offers no Save.
    EXPECT_EQ(activeId, presets.items[1].id);
    EXPECT_EQ(presets.items[1].steps.size(), 2u);
    EXPECT_TRUE(appliedIds.empty());
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(row(1)->isActive());
    EXPECT_EQ(buttonWithText(row(1), "Save"), nullptr);
    EXPECT_EQ(popup->activeField(), nullptr);

    clickFooter("New preset from current settings");
    // Drops the unfinished preset but leaves the popup open, as with a rename.
    key(SDLK_ESCAPE);
    EXPECT_EQ(popup->activeField(), nullptr);
    EXPECT_TRUE(popup->isAttached());
    EXPECT_EQ(names().size(), 2u);
    clickOn(input, buttonWithTooltip(popup.get(), "Close"));
    EXPECT_FALSE(popup->isAttached());
}

}  // namespace
}  // namespace pelmor::casabel
