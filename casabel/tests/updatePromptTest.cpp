// The update prompt through real message boxes, answered from inside their modal loops.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "casabel/application.hpp"
#include "casabel/updatePrompt.hpp"
#include "testing/shellApplication.hpp"
#include "testing/tempDir.hpp"
#include "vistral/ui/controls/pushButton.hpp"
#include "vistral/ui/controls/messageBox.hpp"
#include "vistral/ui/window.hpp"

namespace {

using casabel::update::UpdateChoice;
using vistral::ui::MessageBox;

// What a message box showed, copied while it was open, so the checks can run after it has closed.
struct SeenBox {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
    vistral::ui::Window* owner = nullptr;
};

class UpdatePromptTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("APPDATA", appData.path().c_str(), 1); }

    // The next box that opens is read, then answered with `result`, or closed when it is empty.
    void answerNextBox(std::optional<int> result) {
        // Posted, not run at once: the prompt call that follows blocks in the box's modal loop,
        // and that loop runs this task. It must therefore be queued before the box is opened.
        app.post([this, result] {
            for (vistral::ui::Window* w : app.windows()) {
                auto* box = dynamic_cast<MessageBox*>(w);
                // Other windows and hidden boxes are passed over; the first visible box is the one
                // answered.
                if (box == nullptr || !box->isVisible()) continue;
                SeenBox seen{box->title(), box->message(), {}, nullptr};
                for (const auto* b : box->buttons()) seen.buttons.push_back(b->text());
                boxes.push_back(seen);
                // The optional itself is tested, not its value, because 0 is a real answer: it is
                // the result for Cancel.
                if (result) {
                    box->done(*result);
                } else {
                    box->closeDefault();  // what the close button asks for
                }
                // One task answers one box. If no box is visible nothing is recorded, and the
                // tests' check on the size of `boxes` shows it.
                return;
            }
        });
    }

    casabel::update::AppcastEntry entry() {
        casabel::update::AppcastEntry e;
        e.version = *casabel::update::SemanticVersion::parse("2.1.0");
        e.releaseNotes = "Fixes.";
        return e;
    }

    testsupport::TempDir appData;
    // The members stand in order of dependence: `app` before the window, and `owner` before
    // `prompt`, which receives its address. Destruction runs the other way round.
    testsupport::ShellApplication app{"prompttest", std::vector<std::string>{"/opt/tools/prompttest"}};
    vistral::ui::Window owner{vistral::ui::Rect(0, 0, 480, 320), "Owner"};
    casabel::UpdatePrompt prompt{&owner, "Tool"};
    std::vector<SeenBox> boxes;
};

TEST_F(UpdatePromptTest, TheOfferIsAYesNoCancelQuestionAndEachAnswerMapsToItsChoice) {
    owner.setVisible(true);
    // Results 1, 2 and 0 belong to Yes, No and Cancel. Closing the box without a result must count
    // as Later, just as Cancel does.
    const std::pair<std::optional<int>, UpdateChoice> cases[] = {{1, UpdateChoice::InstallNow},
                                                                 {2, UpdateChoice::InstallOnQuit},
                                                                 {0, UpdateChoice::Later},
                                                                 {std::nullopt, UpdateChoice::Later}};
    for (const auto& [result, expected] : cases) {
        SCOPED_TRACE(result.value_or(-1));
        answerNextBox(result);
        // A list instead of a single value, so that a callback that runs twice, or has not run
        // when promptAvailable returns, fails the comparison.
        std::vector<UpdateChoice> choices;
        prompt.promptAvailable(entry(), true, [&](UpdateChoice c) { choices.push_back(c); });
        EXPECT_EQ(choices, std::vector<UpdateChoice>{expected});
    }
    // Asserted, not just expected, because the lines below index into the list.
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].title, "Update available");
    EXPECT_EQ(boxes[0].message,
              "Tool 2.1.0 is available.\n\nFixes.\n\nYes \u2014 install now (Tool will restart)\n"
              "No \u2014 install when you quit Tool\nCancel \u2014 remind me later");
    EXPECT_EQ(boxes[0].buttons, (std::vector<std::string>{"Yes", "No", "Cancel"}));
}

TEST_F(UpdatePromptTest, ErrorsAndUpToDateAreOkBoxesAndProgressShowsNothing) {
    owner.setVisible(true);
    // No answer is queued for this call, so the count of two below leaves room only for the error
    // box and the up-to-date box.
    prompt.showProgress({10, 100});
    answerNextBox(1);
    prompt.showError("Update check failed: no network");
    answerNextBox(1);
    prompt.showUpToDate();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, "Software Update");
    EXPECT_EQ(boxes[0].message, "Update check failed: no network");
    EXPECT_EQ(boxes[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(boxes[1].title, "Software Update");
    EXPECT_EQ(boxes[1].message, "You\u2019re running the latest version of Tool.");
    EXPECT_EQ(boxes[1].buttons, std::vector<std::string>{"OK"});
}

}  // namespace
