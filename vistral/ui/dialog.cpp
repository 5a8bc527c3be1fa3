#include "vistral/ui/dialog.hpp"

#include <vector>

#include "vistral/ui/currentTheme.hpp"
#include "vistral/ui/scopeExit.hpp"
#include "vistral/ui/styles/dialogStyle.hpp"
#include "vistral/ui/windowImpl.hpp"

namespace vistral::ui {

namespace {

// The dialogs inside exec, innermost last; each waits in the nested loop started after the one
// before it.
std::vector<Dialog*>& runningDialogs() {
    static std::vector<Dialog*> dialogs;
    return dialogs;
}

std::shared_ptr<DialogStyle> themeDialogStyle() {
    Theme* theme = currentTheme();
    return theme ? theme->dialogStyle() : nullptr;
}

}  // namespace

Dialog::Dialog(Window* owner, const Rect& geometry, const std::string& title, Modality modality,
               std::shared_ptr<DialogStyle> style)
    : Window(geometry, title), owner_(owner), modality_(modality) {
    style_ = style ? std::move(style) : themeDialogStyle();
    // An owned native window stays above its owner, and its end does not end the application.
    if (owner_ && owner_->impl() && impl()) impl()->setOwner(owner_->impl());
}

// The members go in reverse order, the style before the signal, then the window.
Dialog::~Dialog() = default;

int Dialog::exec() {
    Application* app = Application::instance();
    const bool applicationModal = modality_ == Modality::ApplicationModal;
    if (applicationModal) {
        if (app) app->disableOtherWindows(this);
    } else if (owner_) {
        owner_->setEnabled(false);
    }
    setVisible(true);
    running_ = true;
    int result = result_;
    {
        runningDialogs().push_back(this);
        ScopeExit leave([this] { std::erase(runningDialogs(), this); });
        if (app) result = app->runNested(this);
    }
    running_ = false;
    endPending_ = false;
    result_ = result;
    // A dialog further out that was ended while this one ran can leave its loop now that it is the
    // innermost again.
    if (auto& running = runningDialogs(); app && !running.empty() && running.back()->endPending_)
        app->exitNested(running.back()->result_);
    if (applicationModal) {
        if (app) app->enableAllWindows();
    } else if (owner_) {
        owner_->setEnabled(true);
    }
    if (onFinished_.hasSlots()) onFinished_.emit(result);
    setVisible(false);
    return result;
}

void Dialog::done(int result) {
    result_ = result;
    if (!running_) return;
    // Only the innermost loop can be ended: ending it for an outer dialog would hand this result to
    // the inner one. The outer dialog ends once the dialogs inside it returned.
    if (const auto& running = runningDialogs(); !running.empty() && running.back() != this) {
        endPending_ = true;
        return;
    }
    if (Application* app = Application::instance()) app->exitNested(result);
}

void Dialog::closeDefault() { done(0); }

void Dialog::themeChanged() {
    Window::themeChanged();
    style_ = themeDialogStyle();
}

void Dialog::paint(gfx::Canvas& canvas, const Rect& clip) {
    if (style_) style_->paint(this, &canvas, clip);
}

}  // namespace vistral::ui
