/*
 * Drives the controls of a parameters panel with simulated mouse and keyboard input and checks
 * what its owner hears. A test calls show() with parameter descriptions and stored values, acts on
 * the controls, then compares the reported values from take() and the validity changes. The
 * parameter's constraint and the type of its stored value together decide which control appears.
 * The file path tests add a scripted chooser, whose answer has to be prepared before Browse is
 * clicked.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pelmor/casabel/pipeline/paramControls.hpp"
#include "pelmor/casabel/pipeline/paramText.hpp"
#include "pelmor/casabel/tests/paramPanelFixture.hpp"
#include "pelmor/casabel/widgets/segmented.hpp"
#include "pelmor/casabel/widgets/styles.hpp"
#include "pelmor/image/actions/paramBuilder.hpp"
#include "testing/scriptedFileChooser.hpp"
#include "vistral/ui/controls/checkBox.hpp"
#include "vistral/ui/styles/pushButtonStyle.hpp"

namespace pelmor::casabel {
namespace {

namespace fs = std::filesystem;
using pelmor::image::ActionMeta;
using pelmor::image::ColorOptions;
using pelmor::image::EnumOptions;
using pelmor::image::FileOptions;
using pelmor::image::param;
using pelmor::image::ParamMeta;
using pelmor::image::ParamValue;
using test::oneParam;
using test::Report;
using vistral::ui::TextField;

class ParamControls : public test::ParamPanelTest {
protected:
    // The control of the first block's row, at `index`.
    vistral::ui::Widget& control(std::size_t index = 0) {
        // Blocks follow the order of the parameters; child 1 of a block is the row that holds its
        // controls.
        return *panel->blocks().at(0)->children().at(1)->children().at(index);
    }
    // Gives a segmented choice the keyboard focus, for its arrow keys.
    void focusChoice(vistral::ui::Widget& choice) {
        // Focus is set directly because a click would also select the segment under it and so add
        // a report.
        choice.setFocused(true);
        testsupport::pump();
    }
};

// --- choice

TEST_F(ParamControls, ChoiceShowsReadableLabelsAndReportsOptionValues) {
    // Only the labels are made readable: "BottomCenter" is shown as "Bottom Center" but reported
    // as it stands here.
    const EnumOptions options = {"TopLeft", "BottomCenter", "x2Scale"};
    show(oneParam(param("anchor", std::string{"TopLeft"}, options)), {{"anchor", std::string{"TopLeft"}}});
    // The labels decide the width: the same as a segmented control of the readable labels.
    EXPECT_EQ(control().sizeHint(), makeSegmented({"Top Left", "Bottom Center", "X2Scale"}, 0, {}, 30)->sizeHint());

    // A click on the segment that is already selected reports nothing.
    input.click(control().absoluteOrigin().x + 4, control().absoluteOrigin().y + 15);
    testsupport::pump();
    EXPECT_TRUE(take().empty());
    // From segment 0, two steps right report segments 1 and 2, the third has nowhere to go, and
    // the step left reports 1 again: four keys, three reports.
    key(SDLK_RIGHT);
    key(SDLK_RIGHT);
    key(SDLK_RIGHT);  // the last: swallowed
    key(SDLK_LEFT);
    EXPECT_EQ(take(), (std::vector<Report>{{"anchor", std::string{"BottomCenter"}},
                                           {"anchor", std::string{"x2Scale"}},
                                           {"anchor", std::string{"BottomCenter"}}}));
}

TEST_F(ParamControls, ChoiceOfAnUnknownValueShowsTheFirstAndReportsOnlyAChange) {
    show(oneParam(param("mode", std::string{"fit"}, EnumOptions{"fit", "fill"})), {{"mode", std::string{"cover"}}});
    input.click(control().absoluteOrigin().x + 4, control().absoluteOrigin().y + 15);  // the first, shown selected
    testsupport::pump();
    EXPECT_TRUE(take().empty());
    // "cover" is not among the options, so the step starts from "fit", the first, and lands on
    // "fill".
    key(SDLK_RIGHT);
    EXPECT_EQ(take(), (std::vector<Report>{{"mode", std::string{"fill"}}}));
}

// A stored preset may hold a number for a choice: no segment is selected until the user picks one.
TEST_F(ParamControls, ChoiceOfAValueThatIsNoTextSelectsNothing) {
    show(oneParam(param("mode", std::string{"fit"}, EnumOptions{"fit", "fill"})), {{"mode", 2}});
    control().setFocused(true);
    // With nothing selected, Left goes to the last segment, "fill", not to the first.
    key(SDLK_LEFT);
    EXPECT_EQ(take(), (std::vector<Report>{{"mode", std::string{"fill"}}}));
}

// --- toggle and plain text

TEST_F(ParamControls, ToggleReportsEachFlipAndFollowsItsCondition) {
    show(ActionMeta{"Probe",
                    {param("kind", std::string{"a"}, EnumOptions{"a", "b"}),
                     param("keep", false).enabledWhen("kind", {"a"})},
                    "", "", ""},
         {{"kind", std::string{"a"}}, {"keep", false}});
    // The cast to a reference throws when the control is not a check box, which fails the test.
    auto& pill = dynamic_cast<vistral::ui::CheckBox&>(*panel->blocks().at(1)->children().at(1)->children().at(0));
    EXPECT_EQ(pill.sizeHint(), (vistral::ui::Size{39, 16}));
    EXPECT_TRUE(textFields.empty());
    clickOn(pill);
    clickOn(pill);
    EXPECT_EQ(take(), (std::vector<Report>{{"keep", true}, {"keep", false}}));

    focusChoice(control());
    key(SDLK_RIGHT);
    // Drops the report of the choice itself, so that the last check sees only what the toggle
    // sends.
    take();
    EXPECT_EQ(pill.state(), vistral::ui::Button::State::Disabled);
    clickOn(pill);
    EXPECT_TRUE(take().empty());
}

TEST_F(ParamControls, PlainTextReportsTheWholeTextOnEveryChange) {
    show(oneParam(param("author", std::string{"Al"})), {{"author", std::string{"Al"}}});
    ASSERT_EQ(textFields.size(), 1u);
    EXPECT_EQ(textFields[0]->sizeHint(), (vistral::ui::Size{120, 30}));
    type(*textFields[0], "ma");
    // Two keys give two reports, each with the full text so far and not just the new letter.
    EXPECT_EQ(take(), (std::vector<Report>{{"author", std::string{"Alm"}}, {"author", std::string{"Alma"}}}));
    EXPECT_TRUE(validity.empty());
}

// A stored preset may hold a number where a text belongs: shown, marked invalid, mended by an edit.
TEST_F(ParamControls, ATextParameterHoldingANumberShowsItInvalid) {
    show(ActionMeta{"Probe", {param("author", std::string{}), param("tint", std::string{"#fff"}, ColorOptions{})},
                    "", "", ""},
         {{"author", 42}, {"tint", 1.5}});
    ASSERT_EQ(textFields.size(), 2u);
    EXPECT_EQ(textFields[0]->text(), "42");
    EXPECT_EQ(textFields[1]->text(), "1.5");
    EXPECT_TRUE(showsInvalid(*textFields[0]));
    EXPECT_TRUE(showsInvalid(*textFields[1]));
    // Two fields are invalid but the owner is told once: both are counted while the panel is
    // built, and the call comes after that.
    EXPECT_EQ(validity, std::vector<bool>{true});
    type(*textFields[0], "!");
    // The report now holds a string where a number was stored, which is what makes the field
    // valid.
    EXPECT_EQ(take(), (std::vector<Report>{{"author", std::string{"42!"}}}));
    EXPECT_FALSE(showsInvalid(*textFields[0]));
    clear(*textFields[1]);
    type(*textFields[1], "#abc");
    EXPECT_FALSE(showsInvalid(*textFields[1]));
    // Mending the first field still leaves the tint invalid, so the second call says true; the
    // tint's own flip brings the count to 0 and says false.
    EXPECT_EQ(validity, (std::vector<bool>{true, true, false}));
}

// --- colour

TEST_F(ParamControls, AColourConstraintWinsOverFileOptions) {
    show(oneParam(param("tint", std::string{}, ColorOptions{}).file(FileOptions{"Images", {"*.png"}, true})),
         {{"tint", std::string{}}});
    ASSERT_EQ(textFields.size(), 1u);
    // No Browse button and a width of 96 instead of a path field's 160 show that the colour field
    // was built.
    EXPECT_TRUE(buttons.empty());
    EXPECT_EQ(textFields[0]->sizeHint(), (vistral::ui::Size{96, 30}));
    EXPECT_FALSE(showsInvalid(*textFields[0]));  // the stored text is not judged
    EXPECT_TRUE(validity.empty());
}

TEST_F(ParamControls, TypingAColourReportsEveryTextAndFlipsTheTrackerTwice) {
    show(oneParam(param("tint", std::string{}, ColorOptions{})), {{"tint", std::string{}}});
    TextField& tint = *textFields[0];
    // The look when each report arrives: restyled before the owner hears the text.
    std::vector<bool> redAtReport;
    tint.onTextChanged().connect([&](vistral::ui::TextChangedEvent&) { redAtReport.push_back(showsInvalid(tint)); });
    type(tint, "#abc");
    EXPECT_EQ(take(), (std::vector<Report>{{"tint", std::string{"#"}}, {"tint", std::string{"#a"}},
                                           {"tint", std::string{"#ab"}}, {"tint", std::string{"#abc"}}}));
    EXPECT_EQ(redAtReport, (std::vector<bool>{true, true, true, false}));
    // "#" makes the field invalid and "#abc" valid again; "#a" and "#ab" change nothing, so four
    // reports come with only two calls.
    EXPECT_EQ(validity, (std::vector<bool>{true, false}));
}

TEST_F(ParamControls, ABooleanValueIsAToggleWhateverTheConstraint) {
    // The stored value's type is looked at before the constraint: true gives a toggle although the
    // parameter is a colour.
    show(oneParam(param("tint", std::string{"#fff"}, ColorOptions{})), {{"tint", true}});
    EXPECT_TRUE(textFields.empty());
    auto& pill = dynamic_cast<vistral::ui::CheckBox&>(control());
    EXPECT_TRUE(pill.isChecked());
    EXPECT_TRUE(validity.empty());
}

TEST_F(ParamControls, ColourNotations) {
    show(oneParam(param("tint", std::string{"#fff"}, ColorOptions{})), {{"tint", std::string{"#fff"}}});
    TextField& field = *textFields[0];
    // Three, four, six or eight hex digits pass, the "#" may be missing and blanks at either end
    // are ignored. Five digits, a blank inside, a letter beyond F and an empty text fail.
    const struct {
        std::string text;
        bool valid;
    } cases[] = {{"  #ff8800  ", true}, {"FFF", true}, {"#ff880080", true}, {"#F808", true},
                 {"#GG0000", false},    {"#12345", false}, {"# fff", false},   {"", false}};
    for (const auto& c : cases) {
        field.setText(c.text);
        EXPECT_EQ(showsInvalid(field), !c.valid) << '"' << c.text << '"';
        // The text is reported as entered, outer blanks included. take() empties the list, so each
        // case sees only its own report.
        EXPECT_EQ(take(), (std::vector<Report>{{"tint", c.text}})) << c.text;  // reported either way
    }
}

TEST_F(ParamControls, AStoredInvalidColourIsNotCountedUntilEdited) {
    show(ActionMeta{"Probe",
                    {param("kind", std::string{"a"}, EnumOptions{"a", "b"}),
                     param("tint", std::string{"#fff"}, ColorOptions{}).enabledWhen("kind", {"a"})},
                    "", "", ""},
         {{"kind", std::string{"a"}}, {"tint", std::string{"nope"}}});
    TextField& field = *textFields[0];
    EXPECT_FALSE(showsInvalid(field));
    EXPECT_TRUE(validity.empty());
    // "nope!" is the first text to be judged, so the field flips from valid to invalid here
    // although the stored "nope" was no colour either.
    type(field, "!");
    EXPECT_TRUE(showsInvalid(field));
    EXPECT_EQ(validity, std::vector<bool>{true});
    // Disabling keeps the invalid colour counted.
    focusChoice(control());
    // Moves the choice from "a" to "b", which breaks the tint's condition.
    key(SDLK_RIGHT);
    EXPECT_FALSE(field.isEnabled());
    EXPECT_TRUE(showsInvalid(field));
    // No second call: unlike an empty required path, an invalid colour stays in the count while
    // its field is disabled.
    EXPECT_EQ(validity, std::vector<bool>{true});
}

TEST_F(ParamControls, ALongStoredTextIsCutAtACodePoint) {
    std::string text(1023, 'a');
    text += "\xc3\xa9";  // a two-byte letter across the limit
    show(oneParam(param("author", std::string{})), {{"author", text}});
    // The text is 1023 + 2 = 1025 bytes. A cut through the letter would leave half of it, so the
    // whole letter goes and 1023 bytes remain.
    EXPECT_EQ(textFields[0]->text(), std::string(1023, 'a'));
    // Shortening the text for display must not reach the owner as an edit.
    EXPECT_TRUE(take().empty());
}

// --- file path

ActionMeta watermarkLike() {
    // Block 0 is the choice and block 1 the path, which applies only while the choice is "Image".
    // The true in the file options makes the path required, so an empty one is invalid while it
    // applies.
    return ActionMeta{
        "Watermark",
        {param("kind", std::string{"Image"}, EnumOptions{"Text", "Image"}),
         param("imageFile", std::string{})
             .file(FileOptions{"Images", {"*.png", "*.jpg", "*.jpeg", "*.webp", "*.tif", "*.tiff", "*.gif"}, true})
             .enabledWhen("kind", {"Image"})},
        "watermark", "", "Overlay"};
}

// The desktop's file chooser is a script that answers as the test prepares it.
class FilePathControl : public ParamControls {
protected:
    // The text is what the chooser prints, the code its exit status: 0 for a chosen file, 1 for a
    // cancelled dialog.
    void answer(const std::string& text, int code) { chooser.answer(text, code); }
    TextField& path() { return *textFields.at(0); }
    vistral::ui::PushButton& browse() { return *buttons.at(0); }

    testsupport::ScriptedFileChooser chooser;
    // Taken from chooser, which therefore has to stay declared above it.
    const testsupport::TempDir& dir = chooser.dir();
};

TEST_F(FilePathControl, ARequiredEmptyPathStartsInvalidAndFollowsItsCondition) {
    show(watermarkLike(), {{"kind", std::string{"Image"}}, {"imageFile", std::string{}}});
    EXPECT_EQ(path().sizeHint(), (vistral::ui::Size{160, 30}));
    EXPECT_EQ(browse().sizeHint(), (vistral::ui::Size{88, 30}));
    EXPECT_EQ(browse().text(), "Browse\u2026");
    // The row is the field, the button and 8 between them: 160 + 8 + 88 = 256.
    EXPECT_EQ(panel->blocks().at(1)->children().at(1)->children().at(0)->sizeHint(), (vistral::ui::Size{256, 30}));
    EXPECT_TRUE(showsInvalid(path()));
    EXPECT_EQ(validity, std::vector<bool>{true});  // told by the panel once it is built

    focusChoice(control());
    // Moves from "Image" to "Text", so the path no longer applies.
    key(SDLK_LEFT);
    EXPECT_EQ(take(), (std::vector<Report>{{"kind", std::string{"Text"}}}));
    EXPECT_FALSE(path().isEnabled());
    EXPECT_EQ(browse().state(), vistral::ui::Button::State::Disabled);
    // An empty path is invalid only while it is enabled. Disabling it takes it out of the count,
    // which drops to 0, and the owner hears false.
    EXPECT_FALSE(showsInvalid(path()));
    EXPECT_EQ(validity, (std::vector<bool>{true, false}));

    key(SDLK_RIGHT);
    EXPECT_TRUE(path().isEnabled());
    EXPECT_TRUE(showsInvalid(path()));
    EXPECT_EQ(validity, (std::vector<bool>{true, false, true}));
}

TEST_F(FilePathControl, ADisabledRequiredPathStartsValid) {
    show(watermarkLike(), {{"kind", std::string{"Text"}}, {"imageFile", std::string{}}});
    EXPECT_FALSE(showsInvalid(path()));
    EXPECT_FALSE(path().isEnabled());
    // The path is not counted while the panel is built, so there is nothing to tell the owner
    // afterwards.
    EXPECT_TRUE(validity.empty());
}

TEST_F(FilePathControl, BrowseWritesTheChosenPathIntoTheField) {
    show(watermarkLike(), {{"kind", std::string{"Image"}}, {"imageFile", std::string{}}});
    // Drops the call made when the panel was built, leaving only the flip that the chosen path
    // causes.
    validity.clear();
    answer("/pictures/logo one.png\n", 0);
    clickOn(browse());
    EXPECT_EQ(chooser.arguments(),
              (std::vector<std::string>{"--file-selection",
                                        "--file-filter=Images | *.png *.jpg *.jpeg *.webp *.tif *.tiff *.gif"}));
    // The line break that ends the chooser's output is not part of the path; the blank inside it
    // is.
    EXPECT_EQ(path().text(), "/pictures/logo one.png");
    EXPECT_EQ(take(), (std::vector<Report>{{"imageFile", std::string{"/pictures/logo one.png"}}}));
    EXPECT_FALSE(showsInvalid(path()));
    EXPECT_EQ(validity, std::vector<bool>{false});

    clickOn(browse());  // the same path: the text does not change
    answer("", 1);
    clickOn(browse());  // cancelled
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(path().text(), "/pictures/logo one.png");
}

// The step (and its panel) can go while the chooser is open; the answer must not reach the field.
struct RemoveWhileOpen {
    // Static because a timer callback is a plain function pointer and can carry no state of its
    // own.
    static inline std::function<void()> remove;
    static inline const testsupport::ScriptedFileChooser* chooser = nullptr;
    static void CALLBACK tick(HWND, UINT, UINT_PTR id, DWORD) {
        // A timer repeats until it is killed. Killing it first keeps a second tick from removing
        // the panel again.
        KillTimer(nullptr, id);
        remove();
        // The answer is let through only after the panel is gone, so it is sure to come too late.
        chooser->openGate();
    }
};

TEST_F(FilePathControl, APanelDestroyedWhileTheDialogIsOpenIsLeftAlone) {
    show(watermarkLike(), {{"kind", std::string{"Image"}}, {"imageFile", std::string{}}});
    answer("/pictures/late.png\n", 0);
    RemoveWhileOpen::chooser = &chooser;
    // While the gate is closed the chooser holds its answer back, so the dialog stays open until
    // the tick.
    ASSERT_TRUE(chooser.closeGate());
    RemoveWhileOpen::remove = [this] {
        window.removeChild(panel);
        // Keeps TearDown from removing the panel a second time.
        panel = nullptr;
    };
    winport::useManualTimerClock(false);  // the timer fires inside the dialog's message loop
    // Without a window the system picks the timer's id and hands it to the callback, which needs
    // it to kill the timer.
    ASSERT_NE(SetTimer(nullptr, 0, 1, &RemoveWhileOpen::tick), 0u);
    // The panel and this button are destroyed during the click, so browse() and path() must not be
    // used after it.
    clickOn(browse());
    EXPECT_EQ(panel, nullptr);
    EXPECT_TRUE(take().empty());  // nothing was written or reported
    // The function captures this test, and the static would otherwise outlive it.
    RemoveWhileOpen::remove = nullptr;
}

TEST_F(FilePathControl, ButtonsGetTheSecondaryLook) {
    show(watermarkLike(), {{"kind", std::string{"Image"}}, {"imageFile", std::string{"/a.png"}}});
    const auto expected = secondaryButtonStyle();
    EXPECT_EQ(browse().style()->backgroundColor, expected->backgroundColor);
    EXPECT_EQ(browse().style()->borderColor, expected->borderColor);
    // A stored path that is not empty starts valid, so the owner is told nothing.
    EXPECT_FALSE(showsInvalid(path()));
    EXPECT_TRUE(validity.empty());
}

}  // namespace
}  // namespace pelmor::casabel
