/*
 * Exercises push buttons, check boxes, message boxes and a text field inside a running toolkit
 * application. The button tests send pointer and key input to a shown window, pump it, and compare
 * the button's state and the number of clicks. A message box is either inspected without being
 * shown, by its size, wrapped lines and painted pixels, or run with exec(), which blocks, so its
 * answer has to be posted beforehand. Expected text widths and heights are measured with the
 * toolkit's own fonts instead of being written down as numbers, and the fallback tests register a
 * typeface before they build the control.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "testing/colour.hpp"
#include "testing/fonts.hpp"
#include "testing/toolkitApplication.hpp"
#include "testing/windowInput.hpp"
#include "vistral/gfx/canvas.hpp"
#include "vistral/gfx/font.hpp"
#include "vistral/gfx/surface.hpp"
#include "vistral/gfx/typeface.hpp"
#include "vistral/gfx/utf8.hpp"
#include "vistral/ui/application.hpp"
#include "vistral/ui/controls/checkBox.hpp"
#include "vistral/ui/controls/messageBox.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/controls/textField.hpp"
#include "vistral/ui/menus/menu.hpp"
#include "vistral/ui/menus/menuBar.hpp"
#include "vistral/ui/menus/menuBarWidget.hpp"
#include "vistral/ui/styles/textFieldStyle.hpp"
#include "vistral/ui/styles/dialogStyle.hpp"
#include "vistral/ui/styles/styleText.hpp"
#include "vistral/ui/text/fontRegistry.hpp"
#include "vistral/ui/win32/nativeWindow.hpp"
#include "vistral/ui/window.hpp"
#include "winport/detail/windowRegistry.hpp"
#include "winport/windows.hpp"

namespace {

using namespace vistral::ui;
using Input = testsupport::WindowInput;
using testsupport::pump;


// A shown window with one push button at (20, 20, 100, 30).
// The frame timer stays still; the tests emit the frame ticks themselves.
class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Switched on before the window is shown and off again after the last pump, so that no
        // real frame tick can move an animation between two checks.
        winport::useManualTimerClock(true);
        button = window.addChild(std::make_unique<PushButton>(Rect(20, 20, 100, 30), "Run", nullptr));
        // Connected before the tests add receivers of their own. The count is the main evidence in
        // these tests, so a test that first clicks to get the focus has to reset it.
        button->onClick().connect([this](ButtonClickEvent& e) {
            ++clicks;
            EXPECT_EQ(e.widget, button);
        });
        window.setVisible(true);
        pump();
    }
    void TearDown() override {
        pump();
        winport::useManualTimerClock(false);
    }

    testsupport::ToolkitApplication app{"controls tests"};
    Window window{Rect(0, 0, 300, 200), "controls"};
    Input input{window};
    PushButton* button = nullptr;
    int clicks = 0;
};

TEST_F(ButtonTest, PressAndReleaseOverTheButtonClickOnce) {
    input.move(60, 35);
    pump();
    EXPECT_EQ(button->state(), Button::State::Hovered);
    input.button(60, 35, true);
    pump();
    EXPECT_EQ(button->state(), Button::State::Pressed);
    // The press alone does not click; the release does.
    EXPECT_EQ(clicks, 0);
    input.button(60, 35, false);
    pump();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->state(), Button::State::Hovered);
}

TEST_F(ButtonTest, DraggingOutGivesNoClickAndComingBackClicks) {
    input.move(60, 35);
    input.button(60, 35, true);
    input.move(200, 150);
    pump();
    // Leaving with the button held shows the state from before the press, although the pointer is
    // no longer over the button. It becomes Normal at the release.
    EXPECT_EQ(button->state(), Button::State::Hovered);  // the state before the press
    input.button(200, 150, false);
    pump();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button->state(), Button::State::Normal);

    input.move(60, 35);
    input.button(60, 35, true);
    input.move(200, 150);
    // Back inside at a different point than the press: any position over the button completes the
    // click.
    input.move(70, 30);
    pump();
    EXPECT_EQ(button->state(), Button::State::Pressed);
    input.button(70, 30, false);
    pump();
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, OnlyTheLeftButtonClicks) {
    input.click(60, 35, SDL_BUTTON_RIGHT);
    input.click(60, 35, SDL_BUTTON_MIDDLE);
    pump();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button->state(), Button::State::Hovered);
}

TEST_F(ButtonTest, SpaceClicksOncePerPressAndEnterDoesNot) {
    input.click(60, 35);  // the press gives it the focus
    pump();
    ASSERT_TRUE(button->hasFocus());
    // The click that gave the focus was counted as well.
    clicks = 0;
    input.key(SDLK_SPACE, " ");
    // No key release is sent between the two presses, and both of them count.
    input.key(SDLK_SPACE, " ");  // auto-repeat clicks again
    input.key(SDLK_RETURN);
    pump();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(button->state(), Button::State::Hovered);
}

TEST_F(ButtonTest, ADisabledButtonIgnoresPressesAndSpaceButKeepsItsPlaceInTheFocusChain) {
    button->setEnabled(false);
    input.click(60, 35);
    input.key(SDLK_SPACE, " ");
    pump();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button->state(), Button::State::Disabled);
    EXPECT_TRUE(button->acceptsFocus());
    // The pointer still rests on the button, but enabling does not look for it, so the state is
    // Normal and not Hovered.
    button->setEnabled(true);
    EXPECT_EQ(button->state(), Button::State::Normal);  // even under the pointer
}

// Disabled while the press is held, then out and back in: the press ends without a click.
TEST_F(ButtonTest, AButtonDisabledWhilePressedDoesNotClickWhenThePointerComesBack) {
    input.move(60, 35);
    input.button(60, 35, true);
    pump();
    // The mouse button is still down here. Coming back over the button would normally restore
    // Pressed, which must not happen once it is disabled.
    button->setEnabled(false);
    input.move(200, 150);
    input.move(60, 35);
    pump();
    EXPECT_EQ(button->state(), Button::State::Disabled);
    input.button(60, 35, false);
    pump();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button->state(), Button::State::Disabled);
    button->setEnabled(true);
    input.click(60, 35);  // and the next press starts afresh
    pump();
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, AClickCallbackMayDestroyTheButton) {
    // Runs inside the click's own emission and destroys the sender, so the emission has to survive
    // that. The button pointer dangles afterwards and must not be followed.
    button->onClick().connect([this](ButtonClickEvent&) { window.removeChild(button); });
    input.click(60, 35);
    pump();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(window.children().empty());
}

// The check box flips before its owner hears of the click, then slides in 150 ms of frame ticks.
TEST_F(ButtonTest, ACheckBoxFlipsBeforeItsOwnersCallbackAndSlidesOverFrameTicks) {
    auto* box = window.addChild(std::make_unique<CheckBox>(Rect(20, 80, 120, 20), "Recurse", nullptr));
    std::vector<std::string> order;
    // Records the checked flag and the progress at the moment of the callback: already checked,
    // but with the slide still at 0.
    box->onClick().connect([&](ButtonClickEvent&) {
        order.push_back(std::string("owner sees ") + (box->isChecked() ? "checked" : "unchecked") + " at " +
                        std::to_string(box->checkProgress()));
    });
    input.click(40, 90);
    pump();
    EXPECT_EQ(order, (std::vector<std::string>{"owner sees checked at 0.000000"}));
    // Halfway the eased curve stands at one half; the end value is exact.
    app.onFrameTick().emit(0.075);
    // 75 of 150 ms is t = 0.5, where the ease-in-out cubic gives 4 * 0.5^3 = 0.5.
    EXPECT_NEAR(box->checkProgress(), 0.5f, 1e-5f);
    app.onFrameTick().emit(0.025);  // 100 ms: 1 - (2 - 2 * 2/3)^3 / 2
    // 100 of 150 ms is t = 2/3, so the curve gives 1 - (2/3)^3 / 2, about 0.852.
    EXPECT_NEAR(box->checkProgress(), 1.0f - (2.0f / 3.0f) * (2.0f / 3.0f) * (2.0f / 3.0f) / 2.0f, 1e-4f);

    // A second click in mid-slide turns back from where the progress stands.
    const float reached = box->checkProgress();
    input.click(40, 90);
    pump();
    EXPECT_FALSE(box->isChecked());
    // No tick has been emitted since the click, so the progress must stand exactly where it was; a
    // jump to 1 or 0 would show here.
    EXPECT_FLOAT_EQ(box->checkProgress(), reached);
    // 200 ms is longer than the slide, so the progress has to stop at the end value and not run
    // past it.
    app.onFrameTick().emit(0.2);
    EXPECT_EQ(box->checkProgress(), 0.0f);

    // Space toggles too; a disabled box ignores input but obeys setChecked.
    input.key(SDLK_SPACE, " ");
    pump();
    EXPECT_TRUE(box->isChecked());
    box->setEnabled(false);
    input.click(40, 90);
    pump();
    EXPECT_TRUE(box->isChecked());
    // Changes the flag at once, even while disabled; the progress follows with the ticks.
    box->setChecked(false);
    EXPECT_FALSE(box->isChecked());
    app.onFrameTick().emit(0.2);
    EXPECT_EQ(box->checkProgress(), 0.0f);
}

// A message box over a 600 x 400 owner; each run is answered by input queued from inside its loop.
class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        owner.setVisible(true);
        pump();
    }
    void TearDown() override { pump(); }

    // Runs the box and, once its loop runs, clicks the button at that index (or closes the window).
    int answer(MessageBox& box, int buttonIndex) {
        // Posted before exec() because exec() does not return until the box is answered; the task
        // then runs inside the box's loop. Capturing the box by reference works because the
        // caller's box outlives that loop.
        app.post([&box, buttonIndex] {
            pump();
            Input input(box);
            if (buttonIndex < 0) {
                input.close();
                return;
            }
            // The button's rectangle is relative to the box, as are the input positions, so its
            // centre can be clicked directly. An index past the last button throws from at().
            const Rect& r = box.buttons().at(static_cast<std::size_t>(buttonIndex))->rect();
            input.click(r.left + r.width() / 2, r.top + r.height() / 2);
        });
        return box.exec();
    }

    testsupport::ToolkitApplication app{"controls tests"};
    Window owner{Rect(100, 50, 600, 400), "owner"};
};

TEST_F(MessageBoxTest, IsAFixedBoxCentredOnItsOwnerWithACentredButtonRow) {
    struct Case {
        MessageBox::Buttons set;
        std::vector<std::string> texts;
        std::vector<int> lefts;
    };
    // Buttons are 80 wide with gaps of 10, and the row is centred in 400. Two buttons take 170, so
    // the first starts at (400 - 170) / 2 = 115; three take 260 and start at 70.
    for (const Case& c : {Case{MessageBox::Buttons::Ok, {"OK"}, {160}},
                          Case{MessageBox::Buttons::OkCancel, {"OK", "Cancel"}, {115, 205}},
                          Case{MessageBox::Buttons::YesNo, {"Yes", "No"}, {115, 205}},
                          Case{MessageBox::Buttons::YesNoCancel, {"Yes", "No", "Cancel"}, {70, 160, 250}}}) {
        MessageBox box(&owner, "Title", "Message", c.set);
        // Centred on the owner: 100 + (600 - 400) / 2 = 200 across and 50 + (400 - 180) / 2 = 160
        // down.
        EXPECT_EQ(box.rect(), Rect(100 + 100, 50 + 110, 400, 180));
        EXPECT_FALSE(box.isResizable());
        EXPECT_FALSE(box.isVisible());
        ASSERT_EQ(box.buttons().size(), c.texts.size());
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            EXPECT_EQ(box.buttons()[i]->text(), c.texts[i]);
            EXPECT_EQ(box.buttons()[i]->rect(), Rect(c.lefts[i], 130, 80, 30));
        }
    }
    MessageBox alone(nullptr, "Title", "Message", MessageBox::Buttons::Ok);
    // Without an owner there is nothing to centre on, and the box goes to a fixed position.
    EXPECT_EQ(alone.rect(), Rect(100, 100, 400, 180));
    Window narrow(Rect(0, 0, 200, 100), "narrow");
    MessageBox overhanging(&narrow, "Title", "Message", MessageBox::Buttons::Ok);
    // Centring alone decides here, even with negative results: (200 - 400) / 2 = -100 and (100 -
    // 180) / 2 = -40.
    EXPECT_EQ(overhanging.rect(), Rect(-100, -40, 400, 180));
}

TEST_F(MessageBoxTest, EachButtonAnswersItsCodeAndClosingAnswersZero) {
    struct Case {
        MessageBox::Buttons set;
        int index;
        int result;
    };
    // OK and Yes answer 1, No answers 2, and Cancel answers 0, the same as closing the window. A
    // caller therefore cannot tell Cancel from a closed box.
    for (const Case& c : {Case{MessageBox::Buttons::Ok, 0, 1}, Case{MessageBox::Buttons::OkCancel, 1, 0},
                          Case{MessageBox::Buttons::YesNo, 0, 1}, Case{MessageBox::Buttons::YesNo, 1, 2},
                          Case{MessageBox::Buttons::YesNoCancel, 2, 0}, Case{MessageBox::Buttons::Ok, -1, 0},
                          Case{MessageBox::Buttons::YesNo, -1, 0}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.set)) + " button " + std::to_string(c.index));
        MessageBox box(&owner, "Title", "Message", c.set);
        bool ownerBlocked = false;
        // Posted ahead of the answer, so it looks at the owner while the box is still open.
        app.post([&] { ownerBlocked = !owner.isEnabled(); });
        EXPECT_EQ(answer(box, c.index), c.result);
        EXPECT_TRUE(ownerBlocked);
        EXPECT_TRUE(owner.isEnabled());
        EXPECT_FALSE(box.isVisible());
    }
}

TEST_F(MessageBoxTest, TheFirstButtonTakesTheFocusAndSpaceAnswersWithIt) {
    MessageBox box(&owner, "Title", "Message", MessageBox::Buttons::YesNo);
    app.post([&box] {
        pump();
        Input input(box);
        input.focus();
        input.key(SDLK_RETURN);  // Enter does nothing
        input.key(SDLK_TAB);
        input.key(SDLK_SPACE, " ");
    });
    // 2 is the code of No: Tab moved the focus on from Yes, and Enter did not answer with Yes,
    // which would have given 1.
    EXPECT_EQ(box.exec(), 2);
}

TEST_F(MessageBoxTest, AMessageTooLongForTheSmallestBoxGrowsItWithinTheWorkArea) {
    const Rect work = app.primaryWorkArea();
    ASSERT_FALSE(work.empty());
    vistral::gfx::FontMetrics metrics;
    Font("", 400, 0, 5, 14).toSkFont().getMetrics(&metrics);
    // The ascent is negative, measured upwards from the baseline, so subtracting it adds to the
    // line height.
    const float advance = metrics.descent - metrics.ascent + metrics.leading;
    struct Case {
        int lines;
        bool fitsAt400;
    };
    // 17 lines still fit the work area at the normal width of 400; 400 lines do not, and the box
    // has to become wider.
    for (const Case c : {Case{17, true}, Case{400, false}}) {
        SCOPED_TRACE(c.lines);
        std::string message;
        for (int i = 0; i < c.lines; ++i)
            message += (i ? "\n" : "") + ("picture" + std::to_string(i) + ".jpg — Failed to load image");
        MessageBox box(&owner, "Title", message, MessageBox::Buttons::OkCancel);
        EXPECT_TRUE(work.contains(box.rect().topLeft()));
        EXPECT_LE(box.rect().right, work.right);
        EXPECT_LE(box.rect().bottom, work.bottom);
        EXPECT_EQ(box.width() == 400, c.fitsAt400);
        const auto lines = box.wrappedLines();
        const Rect& first = box.buttons().at(0)->rect();
        if (c.fitsAt400) {
            // Every line above the buttons, which keep their distance to the bottom edge.
            EXPECT_EQ(lines.size(), static_cast<std::size_t>(c.lines));
            // The text starts 30 pixels below the top edge, so this is where its last line ends.
            EXPECT_LE(30.0f + advance * static_cast<float>(lines.size()), static_cast<float>(first.top));
            EXPECT_EQ(box.rect().top, 50 + (400 - box.height()) / 2);
        }
        // Two buttons with their gap take 170, and (width + 10 - 180) / 2 is the same as (width -
        // 170) / 2: 115 for a width of 400. The row starts 50 above the bottom edge, 30 for the
        // button and 20 of margin.
        EXPECT_EQ(first, Rect((box.width() + 10 - 180) / 2, box.height() - 50, 80, 30));
        EXPECT_EQ(box.buttons().at(1)->rect().left, first.left + 90);
    }
}

TEST_F(MessageBoxTest, TheMessageWrapsAtTheLastSpaceThatFitsIn340Pixels) {
    const std::string message =
        "The folder could not be read because another program holds it open; close that program and try again.";
    // Adds a blank line and an overlong word behind the sentence. The line ends are \r\n and the
    // last one is a lone \r, none of which may show up in the wrapped lines.
    MessageBox box(&owner, "Title", message + "\r\n\r\n" + std::string(60, 'W') + "\r", MessageBox::Buttons::Ok);
    const auto lines = box.wrappedLines();
    const vistral::gfx::Font font = Font("", 400, 0, 5, 14).toSkFont();
    ASSERT_GE(lines.size(), 4u);
    std::string joined;
    std::size_t i = 0;
    // Walks the first paragraph, up to the blank line, and leaves i at that line for the checks
    // below.
    for (; i < lines.size() && !lines[i].empty(); ++i) {
        EXPECT_LE(font.measureText(lines[i]), 340.0f) << lines[i];
        joined += (joined.empty() ? "" : " ") + lines[i];
        // The next word would not have fitted on this line.
        if (i + 1 < lines.size() && !lines[i + 1].empty()) {
            // On a line with a single word find() gives npos, and substr then takes the whole
            // line.
            const std::string next = lines[i + 1].substr(0, lines[i + 1].find(' '));
            EXPECT_GT(font.measureText(lines[i] + " " + next), 340.0f) << lines[i];
        }
    }
    EXPECT_GE(i, 2u);
    EXPECT_EQ(joined, message);
    // The blank line stays, and the word wider than the box is broken between its letters.
    ASSERT_GE(lines.size(), i + 3);
    EXPECT_EQ(lines[i], "");
    std::string word;
    for (std::size_t k = i + 1; k < lines.size(); ++k) {
        EXPECT_LE(font.measureText(lines[k]), 340.0f) << lines[k];
        // Joined without a space, because the pieces come from one word; a lost or doubled letter
        // changes the result.
        word += lines[k];
    }
    EXPECT_EQ(word, std::string(60, 'W'));
    // Each piece but the last is full: one more letter would not have fitted.
    EXPECT_GT(font.measureText(lines[i + 1] + "W"), 340.0f);

    MessageBox empty(&owner, "Title", "", MessageBox::Buttons::Ok);
    // An empty message has no lines at all, not one blank line.
    EXPECT_TRUE(empty.wrappedLines().empty());
    MessageBox spaces(&owner, "Title", "a\n\nb", MessageBox::Buttons::Ok);
    EXPECT_EQ(spaces.wrappedLines(), (std::vector<std::string>{"a", "", "b"}));
}

// The box's pixels as it paints itself.
std::unique_ptr<vistral::gfx::Surface> rendered(MessageBox& box) {
    // The box need not be shown: it is painted straight into a raster surface of its own size.
    auto surface = vistral::gfx::Surface::makeRaster(box.width(), box.height());
    box.render(surface->canvas(), Rect(0, 0, box.width(), box.height()));
    return surface;
}

// Columns in [left, right) of the rows [top, bottom) that are not the background.
int inkIn(vistral::gfx::Surface& pixels, vistral::gfx::Color background, int left, int right, int top, int bottom) {
    // The tolerance of 24 keeps colours close to the background from counting as ink.
    int found = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) found += !testsupport::near(pixels.pixel(x, y), background, 24);
    return found;
}

TEST_F(MessageBoxTest, ALongFileNameWithoutSpacesIsBrokenInsideTheBox) {
    std::string chinese;
    while (chinese.size() + 3 <= 251) chinese += "\u7167";
    // 255 bytes, the longest a file name can be.
    for (const std::string& name : {std::string(251, 'a') + ".jpg", chinese + std::string(251 - chinese.size(), 'b') + ".jpg"}) {
        // The Chinese name has 83 characters of 3 bytes, 249 in all, then two b's to reach 251 and
        // four bytes of ".jpg". Its length in bytes differs from its length in characters, so a
        // break at a byte position could split a character.
        ASSERT_EQ(name.size(), 255u);
        const std::string message = name + " \u2014 Failed to save image: File name too long";
        MessageBox box(&owner, "1 file failed", message + "\n", MessageBox::Buttons::Ok);
        const auto lines = box.wrappedLines();
        ASSERT_GE(lines.size(), 3u);
        // Wrapping drops the space at which a line ends, so the joined lines can be compared with
        // the message only after removing the spaces from both.
        const auto withoutSpaces = [](std::string text) {
            std::erase(text, ' ');
            return text;
        };
        std::string joined;
        for (const std::string& line : lines) {
            // Measured through the same layout that draws the text, so characters from fallback
            // faces count with their real width.
            EXPECT_LE(styleTextLayout(line, MessageBox::messageFont()).width, 340.0f) << line;
            // Broken between characters, never inside one.
            EXPECT_EQ(vistral::gfx::decodeUtf8(line).find(U'\uFFFD'), std::u32string::npos) << line;
            joined += line;
        }
        // The name starts the first line and goes on over the next; only spaces where a line broke are gone.
        EXPECT_TRUE(name.starts_with(lines[0])) << lines[0];
        EXPECT_EQ(withoutSpaces(joined), withoutSpaces(message));
        // Nothing is drawn in the right margin: every line ends inside the text area.
        const auto pixels = rendered(box);
        // Taken from the top right, above the first line and inside the margin, where no text is
        // drawn.
        const vistral::gfx::Color background = pixels->pixel(box.width() - 20, 20);
        const int textBottom = box.buttons().at(0)->rect().top - 5;
        // Looks at the strip from 28 to 8 pixels before the right edge. Text ends 30 pixels before
        // it, which leaves 2 for edges that spill over.
        EXPECT_EQ(inkIn(*pixels, background, box.width() - 28, box.width() - 8, 25, textBottom), 0);
        EXPECT_GT(inkIn(*pixels, background, 30, box.width() - 30, 25, textBottom), 200);
    }
}

TEST_F(MessageBoxTest, NamesInOtherScriptsAndEmojiAreDrawnThroughTheFontFallback) {
    // The front end's face, which has neither Chinese characters nor emoji.
    const auto inter = app.fontRegistry().registerTypefaceFile(testsupport::assetFont("Inter-Variable.ttf"), "Inter",
                                                               vistral::gfx::FontStyle(), 0);
    ASSERT_TRUE(inter);
    app.fontRegistry().setUiFamily("Inter");
    const std::string line = "\u7167\u7247 \U0001F304.jpg \u2014 Failed to load image";
    for (char32_t c : {U'\u7167', U'\U0001F304'}) {
        // Glyph 0 means that the face lacks the character, which proves that the fallback is
        // needed; the face found for it must have a real glyph.
        EXPECT_EQ(inter->unicharToGlyph(c), 0);
        const auto face = app.fontRegistry().fallbackTypeface(inter, vistral::gfx::FontStyle(), c);
        ASSERT_TRUE(face);
        EXPECT_NE(face->unicharToGlyph(c), 0) << face->familyName();
    }
    MessageBox box(&owner, "1 file failed", line + "\n", MessageBox::Buttons::Ok);
    // Guards the comparison below: the line must not wrap, because the expected picture draws it
    // in one piece. The final break leaves an empty second line.
    ASSERT_EQ(box.wrappedLines(), (std::vector<std::string>{line, ""}));
    const auto pixels = rendered(box);
    const vistral::gfx::Color background = pixels->pixel(box.width() - 20, 20);
    const vistral::gfx::Color ink = box.dialogStyle()->text();

    // The same line as the toolkit's labels draw it, on the box's background.
    vistral::gfx::FontMetrics metrics;
    MessageBox::messageFont().toSkFont().getMetrics(&metrics);
    auto expected = vistral::gfx::Surface::makeRaster(box.width(), box.height());
    expected->canvas().clear(background);
    // The last argument is the baseline: the text begins at 30 and the ascent is negative, so
    // subtracting it moves down.
    drawStyleText(&expected->canvas(), line, MessageBox::messageFont(), ink, 30, 30 - metrics.ascent);
    const int top = 30, bottom = 30 + static_cast<int>(std::ceil(metrics.descent - metrics.ascent));
    int differing = 0, drawn = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 30; x < box.width() - 30; ++x) {
            differing += !testsupport::near(pixels->pixel(x, y), expected->pixel(x, y), 8);
            drawn += !testsupport::near(expected->pixel(x, y), background, 24);
        }
    // Without this, two blank pictures would agree and the test would pass.
    EXPECT_GT(drawn, 300);
    EXPECT_EQ(differing, 0);
}

// A list of failures as the run shows it: long names, a path in some reasons, more failures than
// entries given.
MessageBox::List failures(std::size_t entries, std::uint64_t count) {
    MessageBox::List list;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::string number = std::to_string(i);
        // Odd entries get a long name without spaces, even ones a long name with spaces. The
        // number stands at the end, so it can be found again only if shortening keeps the end of
        // the name.
        std::string name = i % 2 ? std::string(240, 'n') + number + ".jpg"
                                 : "2024-07-05 Sommerurlaub in den Bergen mit Oma und Opa - Wanderung zum See am Morgen "
                                   "(bearbeitet, Endfassung) " + number + ".jpg";
        // The flag marks the parts that may lose their middle, here names and paths; the words of
        // the cause carry false and have to stay whole.
        MessageBox::ListEntry entry{{name, true}, {" \u2014 Failed to save image: ", false}};
        // Every third entry also carries a path in its cause, so it has two parts that can be
        // shortened.
        if (i % 3 == 0) {
            entry.push_back({"/home/user/Exports 2024/Familie/Sommerurlaub in den Bergen/" + name, true});
            entry.push_back({": ", false});
        }
        entry.push_back({"No space left on device", false});
        list.entries.push_back(std::move(entry));
    }
    // The number of failures is separate from the entries and may be larger: 15 entries with a
    // count of 22 stand for 7 failures without details.
    list.count = count;
    list.more = [](std::uint64_t n) { return "\u2026and " + std::to_string(n) + " more"; };
    return list;
}

TEST_F(MessageBoxTest, AListShowsEachEntrysCauseWholeAndCountsWhatItLeavesOut) {
    const Rect work = app.primaryWorkArea();
    ASSERT_FALSE(work.empty());
    vistral::gfx::FontMetrics metrics;
    MessageBox::messageFont().toSkFont().getMetrics(&metrics);
    const float advance = metrics.descent - metrics.ascent + metrics.leading;
    struct Case {
        std::size_t entries;
        std::uint64_t count;
    };
    // All shown; more failed than were given; more given than the work area holds.
    for (const Case c : {Case{3, 3}, Case{15, 22}, Case{400, 400}}) {
        SCOPED_TRACE(c.entries);
        const MessageBox::List list = failures(c.entries, c.count);
        MessageBox box(&owner, "Title", list, MessageBox::Buttons::Ok);
        EXPECT_TRUE(work.contains(box.rect().topLeft()));
        EXPECT_LE(box.rect().right, work.right);
        EXPECT_LE(box.rect().bottom, work.bottom);
        const Rect& ok = box.buttons().at(0)->rect();
        EXPECT_LE(ok.bottom, box.height());
        const auto lines = box.wrappedLines();
        // The lines shown, the closing count included, must end above the button.
        EXPECT_LE(30.0f + advance * static_cast<float>(lines.size()), static_cast<float>(ok.top));
        for (const std::string& line : lines)
            EXPECT_LE(styleTextLayout(line, MessageBox::messageFont()).width, static_cast<float>(box.width() - 60)) << line;

        // One line of the message per entry shown: the name's start and end, the cause whole.
        const std::size_t shown = box.shownEntries();
        EXPECT_GE(shown, 1u);
        EXPECT_LE(shown, c.entries);
        std::vector<std::string> rows;
        // Splits the message at its line breaks. The loop also runs when at equals the size, so a
        // message that ends with a break gives a last empty row: "a\nb\n" gives "a", "b" and "".
        for (std::size_t at = 0, next; at <= box.message().size(); at = next + 1) {
            next = std::min(box.message().find('\n', at), box.message().size());
            rows.push_back(box.message().substr(at, next - at));
        }
        // One row for each entry shown and one behind them, which is either the count of those
        // left out or empty.
        ASSERT_EQ(rows.size(), shown + 1);
        for (std::size_t i = 0; i < shown; ++i) {
            const std::string& row = rows[i];
            EXPECT_TRUE(row.starts_with(i % 2 ? "nnnnnnnnnn" : "2024-07-05 Sommer")) << row;
            // The end of the name stands directly before the cause, so what was removed came from
            // the middle.
            EXPECT_NE(row.find(std::to_string(i) + ".jpg \u2014 Failed to save image: "), std::string::npos) << row;
            EXPECT_TRUE(row.ends_with(": No space left on device")) << row;
            // The name, and the path where there is one, lost their middle when wider than a line.
            const auto wider = [&](const MessageBox::ListPart& part) {
                return styleTextLayout(part.text, MessageBox::messageFont()).width > static_cast<float>(box.width() - 60);
            };
            const MessageBox::ListEntry& entry = list.entries[i];
            // Adds one for the name and one for the path when they are too wide. The remainder is
            // tested first, because in the other entries part 2 is not a path but the cause.
            const long ellipses = wider(entry[0]) + (i % 3 == 0 && wider(entry[2]));
            std::size_t found = 0;
            // The search goes on one byte further, inside the three-byte ellipsis, and cannot find
            // the same one again because it starts with another byte.
            for (auto at = row.find("\u2026"); at != std::string::npos; at = row.find("\u2026", at + 1)) ++found;
            EXPECT_EQ(static_cast<long>(found), ellipses) << row;
            if (i % 3 == 0) {
                EXPECT_NE(row.find(": /home/user/"), std::string::npos) << row;
            }
        }
        // The last line counts every entry not shown; without any, the list ends with its last break.
        EXPECT_EQ(rows.back(), shown == c.count ? "" : "\u2026and " + std::to_string(c.count - shown) + " more");
        // Entries are left out only when the next one would not fit the work area.
        if (shown < c.entries) {
            // Another entry needs at least one more line, so the box plus one line must exceed the
            // work area. This fails if the box gives up while there is still room.
            EXPECT_GT(box.height() + static_cast<int>(std::ceil(advance)), work.height());
        }
    }
}

TEST_F(MessageBoxTest, ABoxTallerThanItsOwnerIsCentredOnTheWorkAreaBelowTheOwnersMenus) {
    const Rect work = app.primaryWorkArea();
    ASSERT_FALSE(work.empty());
    // An owner at the top of the work area with a menu bar: the box's room starts below the bar.
    Window withMenus{Rect(work.left, work.top, 600, 300), "with menus"};
    auto bar = std::make_unique<MenuBar>();
    // addMenu returns the menu it took over, so the action is added to it in the bar.
    bar->addMenu(std::make_unique<Menu>("File"))->addAction("Quit", [] {});
    withMenus.setMenuBar(std::move(bar));
    withMenus.setVisible(true);
    pump();
    ASSERT_NE(withMenus.menuBarWidget(), nullptr);
    // The bar's rectangle is relative to its window, whose top is work.top; the sum is a screen
    // position that can be compared with the box's.
    const int menusBottom = work.top + withMenus.menuBarWidget()->rect().bottom;
    ASSERT_GT(menusBottom, work.top);
    struct Case {
        Window* owner;
        int lines;
        bool taller;
        int roomTop;
    };
    // 12 lines stay lower than the owner of 400, so the box is centred on the owner. 30 lines are
    // taller than either owner and move it to the room, which starts below the menus if there are
    // any. 400 lines are limited by that room.
    for (const Case c : {Case{&owner, 12, false, work.top}, Case{&owner, 30, true, work.top},
                         Case{&withMenus, 30, true, menusBottom}, Case{&withMenus, 400, true, menusBottom}}) {
        SCOPED_TRACE(c.lines);
        std::string message;
        for (int i = 0; i < c.lines; ++i) message += "picture" + std::to_string(i) + ".jpg \u2014 Failed to load image\n";
        MessageBox box(c.owner, "Title", message, MessageBox::Buttons::Ok);
        // Makes sure that the case is the one meant; with another font height the checks below
        // would otherwise follow the wrong branch.
        ASSERT_EQ(box.height() > c.owner->height(), c.taller) << box.height();
        const Rect room(work.left, c.roomTop, work.width(), work.bottom - c.roomTop);
        EXPECT_LE(box.rect().bottom, room.bottom);
        const Rect& around = c.taller ? room : c.owner->rect();
        // Centred in the chosen area, but not starting above the room or left of it: where
        // centring would give a smaller value, the room's edge is used.
        EXPECT_EQ(box.rect().top, std::max(room.top, around.top + (around.height() - box.height()) / 2));
        EXPECT_EQ(box.rect().left, std::max(room.left, around.left + (around.width() - box.width()) / 2));
    }
}

// A text field places its caret and selection by the advances of its text as drawn: a name in
// scripts the UI face lacks is drawn in fallback faces, and measured in them too.
TEST(TextFieldFallback, CaretPositionsFollowTheTextAsDrawn) {
    testsupport::ToolkitApplication app{"controls tests"};
    ASSERT_TRUE(app.fontRegistry().registerTypefaceFile(testsupport::assetFont("Inter-Variable.ttf"), "Inter",
                                                        vistral::gfx::FontStyle(), 0));
    // Set before the field is built, so that its style measures with a face that lacks some of the
    // characters.
    app.fontRegistry().setUiFamily("Inter");
    const std::string text = "\u7167\u7247 \U0001F304 photo.jpg";
    TextField field(Rect(0, 0, 400, 30), text);
    ASSERT_TRUE(field.style());
    const Font& font = field.style()->font();
    ASSERT_EQ(field.glyphEnds().size(), field.glyphRights().size());
    // One entry per character, not per byte: the text has 14 characters, and the fourth, the
    // emoji, ends at byte 3 + 3 + 1 + 4 = 11.
    ASSERT_EQ(field.glyphEnds().size(), vistral::gfx::decodeUtf8(text).size());
    // Each right edge must equal the width of the text up to that character, laid out as it is
    // drawn. Measuring in the UI face alone would go wrong from the first character on.
    for (std::size_t i = 0; i < field.glyphEnds().size(); ++i)
        EXPECT_FLOAT_EQ(field.glyphRights()[i], styleTextLayout(std::string_view(text).substr(0, field.glyphEnds()[i]), font).width)
            << i;
}

}  // namespace
