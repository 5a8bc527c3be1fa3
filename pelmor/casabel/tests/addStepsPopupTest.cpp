/*
 * Tests the popup that offers actions for a pipeline: the order and captions of its list, the
 * filter, the marks on actions in use, its size, and the ways it closes. open() shows a popup for
 * the given actions and collects the chosen names, search() types and lets the debounce pass, and
 * listed() and row() read the result back from the widgets. Filtering rebuilds the list, so rows
 * are looked up again after each search. Input goes through the window and is pumped before its
 * effect is checked.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "pelmor/casabel/pipeline/addStepsPopup.hpp"
#include "pelmor/casabel/pipeline/catalogueRows.hpp"
#include "pelmor/casabel/pipeline/searchBox.hpp"
#include "pelmor/casabel/tests/catalogueFixture.hpp"
#include "pelmor/casabel/tests/editorWindow.hpp"
#include "pelmor/image/actionRegistry.hpp"
#include "pelmor/image/actions/builtinActions.hpp"
#include "pelmor/image/imageIo.hpp"
#include "vistral/ui/controls/label.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/controls/textField.hpp"

namespace pelmor::casabel {
namespace {

using namespace std::chrono_literals;
using detail::ActionRow;
using detail::GroupHeaderLabel;
using pelmor::image::ActionMeta;

// Takes the category before the description, the reverse of their order in ActionMeta, because
// most tests need only a category.
ActionMeta meta(std::string name, std::string category, std::string description = "") {
    return ActionMeta{std::move(name), {}, "crop", std::move(description), std::move(category)};
}

// A popup over a 900 x 700 window, anchored on a plain widget, opened and centred as the pipeline
// section does it.
class AddStepsPopupTest : public test::EditorWindowTest {
protected:
    // The base class goes first, since the anchor is added to the window it sets up.
    void SetUp() override {
        EditorWindowTest::SetUp();
        anchor = window->addChild(std::make_unique<vistral::ui::Widget>(vistral::ui::Rect(10, 650, 200, 40)));
    }
    // The popup goes before the base class is torn down, while the window and the anchor it was
    // given still exist.
    void TearDown() override {
        popup.reset();
        EditorWindowTest::TearDown();
    }

    // A test that calls this twice has to see the first popup closed before the second call,
    // because the assignment destroys the old one. The chosen names are not cleared in between.
    void open(std::vector<ActionMeta> actions, std::vector<std::string> inUse = {}) {
        popup = std::make_unique<AddStepsPopup>(anchor, std::move(actions), std::move(inUse));
        // Connected before the popup opens, so no choice can be missed.
        popup->actionChosen().connect([this](const std::string& name) { chosen.push_back(name); });
        window->openPopup(popup.get());
        popup->reposition(vistral::ui::Popup::Placement::Centered);
        popup->focusSearch();
        test::pump();
    }

    // Types into the focused search box and lets the debounce run out.
    void search(const std::string& text) {
        // The typed text has to be delivered before the clock moves; otherwise the debounce would
        // not be running yet when the 10 ms pass.
        test::type(*input, text);
        test::pump();
        elapse(10ms);
    }

    // What the list shows, top to bottom: "# CAPTION" for headers, names for rows, label texts.
    std::vector<std::string> listed() const {
        std::vector<std::string> out;
        for (const auto& child : popup->rowsContainer()->children()) {
            // The plain label is tested last, so a header or row would still be listed as such if
            // its class derived from Label.
            if (auto* header = dynamic_cast<GroupHeaderLabel*>(child.get())) {
                out.push_back("# " + header->text());
            } else if (auto* row = dynamic_cast<ActionRow*>(child.get())) {
                out.push_back(row->title());
            } else if (auto* label = dynamic_cast<vistral::ui::Label*>(child.get())) {
                out.push_back(label->text());
            }
        }
        return out;
    }

    // Null when the filter has removed the row. The pointer is good only until the list is
    // rebuilt.
    ActionRow* row(const std::string& name) const {
        for (const auto& child : popup->rowsContainer()->children()) {
            if (auto* r = dynamic_cast<ActionRow*>(child.get()); r && r->title() == name) return r;
        }
        return nullptr;
    }

    // The row's centre in window coordinates.
    static vistral::ui::Point centre(const vistral::ui::Widget* w) {
        return {w->absoluteOrigin().x + w->width() / 2, w->absoluteOrigin().y + w->height() / 2};
    }

    test::BuiltinCatalogue catalogue;
    vistral::ui::Widget* anchor = nullptr;
    std::unique_ptr<AddStepsPopup> popup;
    std::vector<std::string> chosen;
};

TEST_F(AddStepsPopupTest, HeightFollowsTheListUpToItsMaximumAndStaysCentred) {
    struct Case {
        const char* what;
        std::vector<ActionMeta> actions;
        int height;
    };
    // The heights cover the three regimes: the empty state with 60 + 16 + 166 = 242, a list that
    // fits with 372, and a catalogue too long to fit, held at 506.
    const std::vector<Case> cases{
        {"nothing: the empty-state text", {}, 60 + 16 + 166},
        {"one category with three actions", {meta("A", "Adjust"), meta("B", "Adjust"), meta("C", "Adjust")}, 372},
        {"the built-in catalogue scrolls", pelmor::image::listActions(), 506},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.actions);
        EXPECT_EQ(popup->width(), 600);
        EXPECT_EQ(popup->height(), c.height);
        // Centred in the 900 x 700 window: left is 150 in each case, and a height of 242 gives a
        // top of 229.
        EXPECT_EQ(popup->rect().topLeft(), (vistral::ui::Point{(900 - 600) / 2, (700 - c.height) / 2}));
        popup->close();
    }
    // Closing the popup leaves its rows in place, so the catalogue from the last case can still be
    // counted.
    EXPECT_EQ(listed().size(), pelmor::image::listActions().size() + 6) << "six categories, each with a caption";
}

TEST_F(AddStepsPopupTest, BuiltInCategoriesInByteOrderWithUpperCaseCaptions) {
    open(pelmor::image::listActions());
    std::vector<std::string> captions;
    for (const std::string& entry : listed()) {
        if (entry.starts_with("# ")) captions.push_back(entry.substr(2));
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"ADJUST", "CONVERT & CLEAN", "ENHANCE", "METADATA", "OVERLAY",
                                                  "TRANSFORM"}));

    // An empty category first and uncaptioned; names sorted inside a group; a non-ASCII letter
    // keeps its case.
    popup->close();
    open({meta("b", "\xc3\xa9tude"), meta("Z", ""), meta("a", "\xc3\xa9tude"), meta("Y", "")});
    // The input alternates between the two categories and gives each one's names in reverse, so
    // this order can only come from grouping and sorting.
    EXPECT_EQ(listed(), (std::vector<std::string>{"Y", "Z", "# \xc3\xa9TUDE", "a", "b"}));
}

TEST_F(AddStepsPopupTest, TheFilterSearchesNamesOnlyInEitherCase) {
    open(pelmor::image::listActions());
    ASSERT_TRUE(popup->searchBox()->field()->hasFocus());
    struct Case {
        std::string filter;
        std::vector<std::string> expected;
    };
    // The filter is matched as one piece of text: "auto crop" with a space misses Auto-Crop with
    // its hyphen. The empty-state text repeats the filter in the case it was typed.
    const std::vector<Case> cases{
        {"CROP", {"# TRANSFORM", "Auto-Crop", "Crop"}},
        {"crop", {"# TRANSFORM", "Auto-Crop", "Crop"}},
        {"Crop", {"# TRANSFORM", "Auto-Crop", "Crop"}},
        {"auto crop", {"No steps match \"auto crop\""}},
        {"Uniform", {"No steps match \"Uniform\""}},  // only in Auto-Crop's description
        {"Transform", {"No steps match \"Transform\""}},  // only a category
    };
    for (const Case& c : cases) {
        // search() adds to what the box already holds, so without this the second filter would not
        // be "crop" alone.
        popup->searchBox()->field()->setText("");
        search(c.filter);
        EXPECT_EQ(listed(), c.expected) << c.filter;
    }
    // A shorter list shrinks the popup and centres it again.
    EXPECT_EQ(popup->height(), 60 + 16 + 166);
    // The last filter matches nothing, so the popup has the empty-state height of 242 and its top
    // is at 229.
    EXPECT_EQ(popup->rect().top, (700 - popup->height()) / 2);
}

TEST_F(AddStepsPopupTest, ALeftPressChoosesAndMarksTheRowWhichStaysInUse) {
    open({meta("Blur", "Enhance"), meta("Sharpen", "Enhance"), meta("Invert", "Adjust")}, {"Invert"});
    EXPECT_TRUE(row("Invert")->inUse());
    EXPECT_FALSE(row("Blur")->inUse());

    // Taken once and used for all the presses below, which relies on the row staying put when it
    // is marked.
    const vistral::ui::Point blur = centre(row("Blur"));
    // Neither the right nor the middle button may choose a row.
    input->click(blur.x, blur.y, SDL_BUTTON_RIGHT);
    input->click(blur.x, blur.y, SDL_BUTTON_MIDDLE);
    test::pump();
    EXPECT_TRUE(chosen.empty());

    input->move(blur.x, blur.y);
    input->button(blur.x, blur.y, true);
    test::pump();
    EXPECT_EQ(chosen, std::vector<std::string>{"Blur"}) << "on the press, before the release";
    EXPECT_TRUE(row("Blur")->hovered());
    // The release adds no second choice; the full click after it does, because a row in use can be
    // chosen again.
    input->button(blur.x, blur.y, false);
    input->click(blur.x, blur.y);
    test::pump();
    EXPECT_EQ(chosen, (std::vector<std::string>{"Blur", "Blur"}));
    EXPECT_TRUE(popup->isAttached()) << "the popup stays open";
    // Choosing Blur twice adds its name once, behind the one given at the start.
    EXPECT_EQ(popup->inUseNames(), (std::vector<std::string>{"Invert", "Blur"}));

    // All three names contain an r, so both Enhance rows are still there to compare after the
    // rebuild.
    search("r");  // a rebuilt list keeps the mark
    ASSERT_NE(row("Blur"), nullptr);
    EXPECT_TRUE(row("Blur")->inUse());
    EXPECT_FALSE(row("Sharpen")->inUse());
}

TEST_F(AddStepsPopupTest, KeysTypedElsewhereInThePopupLandInTheSearchAndEscapeCloses) {
    open({meta("Blur", "Enhance")});
    vistral::ui::PushButton* closeButton = nullptr;
    // Walks the whole widget tree with its own stack and knows the close button by its tooltip.
    std::vector<vistral::ui::Widget*> pending{popup.get()};
    while (!pending.empty()) {
        vistral::ui::Widget* w = pending.back();
        pending.pop_back();
        if (auto* b = dynamic_cast<vistral::ui::PushButton*>(w); b && b->tooltip() == "Close") closeButton = b;
        for (const auto& child : w->children()) pending.push_back(child.get());
    }
    ASSERT_NE(closeButton, nullptr);
    // Moves the focus off the search box, so the text below arrives there only if the popup passes
    // it on.
    closeButton->setFocused(true);
    ASSERT_TRUE(closeButton->hasFocus());

    search("zz");
    EXPECT_EQ(popup->searchBox()->text(), "zz");
    EXPECT_EQ(listed(), std::vector<std::string>{"No steps match \"zz\""});
    EXPECT_TRUE(chosen.empty()) << "Enter chooses nothing";
    input->key(SDLK_RETURN);
    input->key(SDLK_DOWN);
    test::pump();
    EXPECT_TRUE(chosen.empty());
    // Still open after Return, so the key did not press the close button that had the focus before
    // the typing.
    EXPECT_TRUE(popup->isAttached());

    input->key(SDLK_ESCAPE);
    test::pump();
    EXPECT_FALSE(popup->isAttached());
}

TEST_F(AddStepsPopupTest, TheCloseButtonAndAPressOutsideCloseIt) {
    open({meta("Blur", "Enhance")});
    const vistral::ui::Rect r = popup->rect();
    // Presses a fixed spot measured from the popup's top right corner, so a change to the title
    // row or its margins means changing these offsets.
    input->click(r.right - 22 - 14, r.top + 16 + 19);  // the close button, right of the title row
    test::pump();
    EXPECT_FALSE(popup->isAttached());

    open({meta("Blur", "Enhance")});
    // The popup starts 150 from the window's left edge, so this corner lies outside it.
    input->click(5, 5);
    test::pump();
    EXPECT_FALSE(popup->isAttached());
}

TEST_F(AddStepsPopupTest, TheCloseButtonShowsItsTooltipOnHover) {
    open({meta("Blur", "Enhance")});
    test::expectTooltipShown(*input, *window, test::buttonWithTooltip(popup.get(), "Close"));
    // Hovering only shows the tooltip; without a press the popup stays open.
    EXPECT_TRUE(popup->isAttached());
}

}  // namespace
}  // namespace pelmor::casabel
