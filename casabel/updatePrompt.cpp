/*
 * Shows the update controller's offers and notices as message boxes and turns the user's answer
 * into an UpdateChoice. The offer's wording comes from updateAvailableMessage, and the answer goes
 * back through the callback.
 */
#include "casabel/updatePrompt.hpp"

#include <utility>

#include "casabel/updateMessage.hpp"
#include "vistral/ui/controls/messageBox.hpp"

namespace casabel {

using vistral::ui::MessageBox;

// The window is held as a plain pointer and not owned, so it must outlive the prompt.
UpdatePrompt::UpdatePrompt(vistral::ui::Window* parentIn, std::string productNameIn)
    : parent(parentIn), productName(std::move(productNameIn)) {}

void UpdatePrompt::promptAvailable(const update::AppcastEntry& entry, bool /*mandatory*/,
                                   std::function<void(update::UpdateChoice)> onChoice) {
    // A mandatory update can be put off like any other.
    const auto answer = MessageBox::question(parent, "Update available", updateAvailableMessage(productName, entry),
                                             MessageBox::Buttons::YesNoCancel);
    // Cancel keeps this default; SkipVersion is never chosen here.
    update::UpdateChoice choice = update::UpdateChoice::Later;
    if (answer == MessageBox::Answer::Yes) choice = update::UpdateChoice::InstallNow;
    if (answer == MessageBox::Answer::No) choice = update::UpdateChoice::InstallOnQuit;
    // Runs before promptAvailable returns, so the caller must be ready for its callback by then;
    // an empty one would throw.
    onChoice(choice);
}

// Progress is dropped, so downloads show nothing here.
void UpdatePrompt::showProgress(const update::DownloadProgress&) {}

void UpdatePrompt::showError(const std::string& message) {
    MessageBox::warning(parent, "Software Update", message, MessageBox::Buttons::Ok);
}

void UpdatePrompt::showUpToDate() {
    MessageBox::information(parent, "Software Update",
                            "You\u2019re running the latest version of " + productName + ".", MessageBox::Buttons::Ok);
}

}  // namespace casabel
