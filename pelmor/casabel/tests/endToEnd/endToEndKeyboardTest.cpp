// The program driven from the keyboard alone: Tab through the window, the menus by Alt and the
// arrow keys, a stored preset from the presets popup, the sources, the output folder and the run by
// their shortcuts.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vips/vips8>

#include "pelmor/casabel/data/presets.hpp"
#include "pelmor/casabel/data/settingsStore.hpp"
#include "pelmor/casabel/tests/endToEnd/endToEndSteps.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "pelmor/image/actionRegistry.hpp"
#include "pelmor/image/actions/builtinActions.hpp"

namespace pelmor::casabel::endtoend {
namespace {

struct Box {
    int x, y, w, h;
};

// Where the empty window's controls sit, in the order Tab reaches them; the disabled Run and the
// two disabled "Clear" buttons (chain places 2, 3 and 6) draw no focus.
constexpr Box kPresets{649, 39, 91, 30}, kTheme{750, 39, 92, 30}, kAddFolder{350, 171, 130, 30},
    kAddFiles{490, 171, 120, 30}, kAddSteps{32, 284, 896, 48}, kOutputField{32, 378, 800, 30},
    kBrowse{840, 378, 88, 30}, kPattern{32, 441, 511, 30}, kNameChip{32, 479, 57, 24},
    kCounterChip{95, 479, 77, 24}, kWidthChip{178, 479, 64, 24}, kDateChip{248, 479, 57, 24},
    kPolicy{563, 441, 206, 30};
const std::vector<const Box*> kChain{&kPresets,   &kTheme,     nullptr,       nullptr,   &kAddFolder, &kAddFiles,
                                     nullptr,     &kAddSteps,  &kOutputField, &kBrowse,  &kPattern,   &kNameChip,
                                     &kCounterChip, &kWidthChip, &kDateChip,  &kPolicy};

// A focus ring: the accent along the middle halves of the control's left and top edges (a third of
// them at least, for dashed outlines).
bool ringAround(const vistral::ui::Image& shot, const Box& b) {
    const std::uint32_t accent = lightPalette().accent;
    const auto& pixels = *shot.gfxImage();
    auto accentAt = [&](int x, int y) { return near(pixels.pixel(x, y), accent) || near(pixels.pixel(x + 1, y + 1), accent); };
    int left = 0, top = 0;
    for (int y = b.y + b.h / 4; y < b.y + 3 * b.h / 4; ++y) left += accentAt(b.x, y);
    for (int x = b.x + b.w / 4; x < b.x + 3 * b.w / 4; ++x) top += accentAt(x, b.y);
    return 3 * left >= b.h / 2 && 3 * top >= b.w / 2;
}

// The controls of the chain that show a ring, by their place in it.
std::vector<int> ringed(const vistral::ui::Image& shot) {
    std::vector<int> places;
    for (std::size_t i = 0; i < kChain.size(); ++i)
        if (kChain[i] && ringAround(shot, *kChain[i])) places.push_back(static_cast<int>(i));
    return places;
}

// Waits until exactly the control at that place of the chain shows its ring; with no box there,
// until none does.
vistral::ui::Image focusAt(Session& s, int place) {
    const std::vector<int> expected = kChain[static_cast<std::size_t>(place)] ? std::vector<int>{place} : std::vector<int>{};
    vistral::ui::Image shot;
    const bool reached = waitFor([&] {
        shot = s.screenshot();
        return shot.isValid() && ringed(shot) == expected;
    });
    EXPECT_TRUE(reached) << "no focus ring at chain place " << place << " alone";
    return shot;
}

// The menu bar's titles File, Pipeline, View and Help: the open one is drawn on a highlight.
constexpr int kTitleX[] = {3, 60, 136, 185};
int openMenu(const vistral::ui::Image& shot) {
    const auto& pixels = *shot.gfxImage();
    const std::uint32_t bar = pixels.pixel(900, 4);
    int open = -1;
    for (int i = 0; i < 4; ++i)
        if (!near(pixels.pixel(kTitleX[i], 4), bar)) open = open == -1 ? i : -2;
    return open;
}
bool menuIs(Session& s, int index) {
    return waitFor([&] {
        const auto shot = s.screenshot();
        return shot.isValid() && openMenu(shot) == index;
    });
}

bool popupColourAt(Session& s, int x, int y, bool shown) {
    return waitFor([&] {
        const auto shot = s.screenshot();
        return shot.isValid() && near(s.pixel(shot, x, y), lightPalette().popup) == shown;
    });
}

// A step as the program stores it: every parameter at its default but the ones given.
PresetStep stepOf(const std::string& action, const pelmor::image::ParamMap& changed) {
    for (const auto& meta : pelmor::image::listActions()) {
        if (meta.name != action) continue;
        PresetStep step{action, {}, true};
        for (const auto& param : meta.params) step.values[param.name] = param.defaultValue;
        for (const auto& [name, value] : changed) step.values[name] = value;
        return step;
    }
    ADD_FAILURE() << "no action " << action;
    return {};
}

TEST_F(EndToEnd, KeyboardOnly) {
    Session s("keys");
    const fs::path folder = s.root() / "pictures";
    const auto pictures = makePictures(folder, 6, {".jpg", ".png", ".tif"});
    const auto single = makePictures(s.root() / "single", 1, {".png"}, 1000, 750, "one");
    const fs::path out = s.root() / "out";
    fs::create_directories(out);
    // The preset is stored beforehand through the program's own settings store, where the next
    // start reads it.
    pelmor::image::registerBuiltinActions();
    boost::uuids::uuid presetId{};
    {
        SettingsStore store(s.appData() / "pelmor.db");
        Presets presets;
        presetId = presets.add("Small WebP", {stepOf("Resize", {{"width", 400}, {"height", 400}}),
                                              stepOf("Convert", {{"format", std::string("WEBP")}})});
        store.setPresetsJson(presets.toJson());
    }
    s.start();

    // The window focuses its first control when it gets the keyboard; Tab walks the chain to its
    // end and round to the start, Shift+Tab walks it back.
    focusAt(s, 0);
    for (int step = 1; step <= 16; ++step) {
        s.key("Tab");
        const int place = step % 16;
        focusAt(s, place);
        if (place == 4) s.screenshot("e2e-8-focus");
        if (place == 10) {
            s.key("ctrl+a");
            s.type("{name}_small");
        }
    }
    for (int place : {15, 14, 13, 12, 11, 10, 9}) {
        s.key("shift+Tab");
        focusAt(s, place);
    }

    // Alt+F opens File; Right and Left walk the bar round both ends; Escape closes, and the focus
    // is where it was.
    s.key("alt+f");
    ASSERT_TRUE(menuIs(s, 0));
    s.settled();
    s.screenshot("e2e-8-menu");
    for (int index : {1, 2, 3, 0}) {
        s.key("Right");
        EXPECT_TRUE(menuIs(s, index)) << index;
    }
    s.key("Left");
    EXPECT_TRUE(menuIs(s, 3));
    s.key("Escape");
    EXPECT_TRUE(menuIs(s, -1));
    EXPECT_TRUE(popupColourAt(s, 200, 45, false));
    focusAt(s, 9);

    // Ctrl+D toggles the theme and back.
    const auto groundIs = [&](std::uint32_t colour) {
        return waitFor([&] {
            const auto shot = s.screenshot();
            return shot.isValid() && near(s.pixel(shot, 600, 640), colour);
        });
    };
    s.key("ctrl+d");
    EXPECT_TRUE(groundIs(darkPalette().windowBackground));
    s.key("ctrl+d");
    EXPECT_TRUE(groundIs(lightPalette().windowBackground));

    // Ctrl+Shift+A opens the add-steps popup with its search focused, also from the pattern field,
    // which keeps its text (the run below names its files by it); typing filters, Escape closes
    // it, and no step was added.
    s.key("Tab");
    focusAt(s, 10);
    s.key("ctrl+shift+a");
    EXPECT_TRUE(popupColourAt(s, 480, 250, true));
    s.type("resiz");
    ASSERT_TRUE(s.awaitScreen("the list filtered by \"resiz\"", [](const auto& shot) {
        return addStepsShowsOnly(shot, SoleRow::Resize);
    }).isValid());
    s.key("Escape");
    EXPECT_TRUE(popupColourAt(s, 480, 250, false));
    EXPECT_EQ(marksIn(s.screenshot(), 40, 334, 920, 346, lightPalette().windowBackground), 0);

    // Pipeline > Manage Presets… by Alt+P, Down, Down (over the separator) and Enter.
    s.key("alt+p");
    ASSERT_TRUE(menuIs(s, 1));
    s.key("Down");
    s.key("Down");
    s.key("Return");
    ASSERT_TRUE(popupColourAt(s, 480, 268, true));
    // In the popup Tab goes to its close button, then to the row's Rename; Space presses it and the
    // name field takes the keys; Enter stores the new name.
    s.key("Tab");
    s.key("Tab");
    s.key("space");
    ASSERT_TRUE(s.awaitScreen("the preset's name field", presetNameEditing).isValid());
    s.key("ctrl+a");
    s.type("Web thumbs");
    s.key("Return");
    ASSERT_TRUE(s.awaitScreen("the name field closed", [](const auto& shot) { return !presetNameEditing(shot); }).isValid());
    s.screenshot("e2e-8-presets");
    // No key applies a preset: its row takes only a press of the pointer. This is the one press.
    s.click(300, 363);
    ASSERT_TRUE(popupColourAt(s, 480, 268, false));
    // The header's button names the preset applied, and its steps stand above "Add steps".
    ASSERT_TRUE(s.awaitScreen("the preset applied", [](const auto& shot) {
        return presetsButtonLeftOf(shot, 640) && marksIn(shot, 40, 334, 920, 346, lightPalette().windowBackground) > 0;
    }).isValid());

    // The sources by Ctrl+O and Ctrl+Shift+O, the output folder through File > Choose Output Folder…
    s.chooserAnswers({folder});
    s.key("ctrl+o");
    ASSERT_TRUE(waitFor([&] { return s.chooserAnswered(); }));
    // The status strip says ready once the folder's scan has ended.
    const auto scanned = s.awaitScreen("the folder scanned", [](const auto& shot) { return statusLength(shot) == kReadyLength; });
    ASSERT_TRUE(scanned.isValid());
    s.chooserAnswers(single);
    s.key("ctrl+shift+o");
    ASSERT_TRUE(waitFor([&] { return s.chooserAnswered(); }));
    ASSERT_TRUE(s.awaitScreen("the file's card", [dy = sourcesShift(scanned)](const auto& shot) {
        return statusLength(shot) == kReadyLength && sourcesShift(shot) > dy;
    }).isValid());
    s.key("alt+f");
    ASSERT_TRUE(menuIs(s, 0));
    s.chooserAnswers({out});
    for (int i = 0; i < 3; ++i) s.key("Down");
    s.key("Return");
    ASSERT_TRUE(waitFor([&] { return s.chooserAnswered(); }));
    // Run takes the accent once the output folder is set.
    ASSERT_TRUE(s.awaitScreen("Run enabled", runEnabled).isValid());

    s.key("ctrl+r");
    ASSERT_TRUE(waitForRunEnd(s)) << s.log();
    EXPECT_NE(s.log().find("run: done \u2014 7 succeeded, 0 failed, 0 skipped"), std::string::npos) << s.log();
    s.settled();
    s.screenshot("e2e-8");
    const auto written = filesIn(out);
    ASSERT_EQ(written.size(), 7u);
    for (const auto& file : written) {
        expectWebp(file, 400, 300);
        EXPECT_TRUE(file.stem().string().ends_with("_small")) << file;
    }
    EXPECT_EQ(filesIn(folder), pictures);

    // Help > About Pelmor by the keys: the dialog takes the keyboard, Tab moves to its "OK" and
    // Space presses it; the main window has the keyboard again, so Ctrl+Q quits.
    s.key("alt+h");
    ASSERT_TRUE(menuIs(s, 3));
    s.key("Down");
    s.key("Down");
    s.key("Return");
    const auto aboutShown = [] { return Session::run("xdotool search --onlyvisible --name '^About Pelmor$' >/dev/null 2>&1") == 0; };
    ASSERT_TRUE(waitFor(aboutShown));
    ASSERT_TRUE(waitFor([] { return Session::focusIs("About Pelmor"); }));
    s.key("Tab");
    s.key("space");
    ASSERT_TRUE(waitFor([&] { return !aboutShown(); }));
    EXPECT_EQ(s.quit(), 0);

    // The rename was stored, and the applied preset is the active one.
    SettingsStore store(s.appData() / "pelmor.db");
    const Presets kept = Presets::fromJson(store.presetsJson());
    ASSERT_EQ(kept.items.size(), 1u);
    EXPECT_EQ(kept.items[0].name, "Web thumbs");
    EXPECT_EQ(store.activePresetId(), presetId);
}

}  // namespace
}  // namespace pelmor::casabel::endtoend
