#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pelmor/casabel/pipeline/addStepsPopup.hpp"
#include "pelmor/casabel/pipeline/pipelineSection.hpp"
#include "pelmor/casabel/pipeline/stepCard.hpp"
#include "pelmor/casabel/tests/catalogueFixture.hpp"
#include "pelmor/casabel/tests/editorWindow.hpp"
#include "pelmor/casabel/widgets/palette.hpp"
#include "pelmor/image/actionRegistry.hpp"
#include "pelmor/image/actions/builtinActions.hpp"
#include "pelmor/image/imageIo.hpp"
#include "vistral/ui/controls/pushButton.hpp"

namespace pelmor::casabel {
namespace {

using vistral::ui::Point;
using vistral::ui::Rect;

// The pipeline section with three steps, the middle one expanded, under the add-steps popup opened
// from its button and filtered to "crop". Drawn off screen; saved where PELMOR_EDITOR_SHOT names a
// file, else into the temporary folder and removed again.
class PipelineScreenshot : public test::EditorWindowTest {};

TEST_F(PipelineScreenshot, ThreeStepsOneExpandedUnderTheFilteredPopup) {
    test::BuiltinCatalogue catalogue;

    auto* section = window->addChild(std::make_unique<PipelineSection>());
    section->heightChanged().connect([section] { section->setGeometry(Rect(20, 20, 860, section->sizeHint().height)); });
    for (const char* name : {"Auto-Crop", "Resize", "Watermark"}) {
        section->appendStep(pelmor::image::findAction(name)->meta);
    }
    test::pump();
    StepCard* resize = section->cards()[1];
    const auto chevron = resize->chevron();
    input->click(chevron->absoluteOrigin().x + 14, chevron->absoluteOrigin().y + 14);
    test::pump();
    ASSERT_TRUE(resize->isExpanded());

    const auto button = section->addButton();
    input->click(button->absoluteOrigin().x + 40, button->absoluteOrigin().y + 24);
    test::pump();
    AddStepsPopup* popup = section->addStepsPopup();
    ASSERT_NE(popup, nullptr);
    test::type(*input, "crop");
    test::pump();
    elapse(std::chrono::milliseconds(10));
    ASSERT_EQ(popup->height(), 28 + 2 * 54 + 16 + 166) << "Auto-Crop and Crop under one caption";
    test::pump();

    elapse(std::chrono::milliseconds(200));  // the toggles' slide to "on" runs on the frame timer
    auto shot = test::renderWindow(*window);
    const Palette& palette = currentPalette();
    const Rect r = popup->rect();
    EXPECT_TRUE(test::nearColour(shot->pixel(r.left + 300, r.bottom - 4), palette.popup));
    EXPECT_TRUE(test::nearColour(shot->pixel(r.left, r.top + 100), palette.borderStrong, 40));
    // The first card, left of the popup: its fill, and the window around it.
    EXPECT_TRUE(test::nearColour(shot->pixel(40, 30), palette.card));
    EXPECT_TRUE(test::nearColour(shot->pixel(10, 10), palette.windowBackground));

    const char* target = std::getenv("PELMOR_EDITOR_SHOT");
    const std::filesystem::path path =
        target != nullptr ? std::filesystem::path(target)
                          : std::filesystem::temp_directory_path() /
                                ("pelmor-editor-" + std::to_string(::getpid()) + ".png");
    test::writePng(*shot, path);
    EXPECT_TRUE(vistral::ui::Image::fromFile(path.string()).isValid());
    if (target == nullptr) std::filesystem::remove(path);

    window->removeChild(section);
}

}  // namespace
}  // namespace pelmor::casabel
