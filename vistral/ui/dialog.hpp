#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vistral/ui/signal.hpp"
#include "vistral/ui/window.hpp"

namespace vistral::ui {

class DialogStyle;

// A top-level window run modally: exec blocks its owner (or every other window) and waits in a
// nested loop of the UI thread until the dialog is done with a result.
class Dialog : public Window {
public:
    // Any value other than ApplicationModal behaves as WindowModal.
    enum class Modality : std::int32_t { WindowModal = 0, ApplicationModal = 1 };

    // Without a style the current theme's dialog style is used. The owner may be null and is not owned.
    Dialog(Window* owner, const Rect& geometry, const std::string& title, Modality modality = Modality::WindowModal,
           std::shared_ptr<DialogStyle> style = nullptr);
    ~Dialog() override;

    // Disables what the dialog blocks, shows it, waits for done/accept/reject or a close request,
    // enables the blocked windows again, emits onFinished, hides the dialog and returns the result.
    // Not re-entrant for one dialog; it may run again once it returned.
    int exec();
    // Outside exec these only set the result.
    void done(int result);
    void accept() { done(1); }
    void reject() { done(0); }

    Signal<int>& onFinished() { return onFinished_; }
    const std::shared_ptr<DialogStyle>& dialogStyle() const { return style_; }

    void themeChanged() override;
    void paint(gfx::Canvas& canvas, const Rect& clip) override;
    // Ends a running exec with 0 and leaves the native window alive to be hidden.
    void closeDefault() override;

private:
    Window* owner_;
    Modality modality_;
    int result_ = 0;
    bool running_ = false;
    // Ended while a dialog inside it was running.
    bool endPending_ = false;
    Signal<int> onFinished_;
    std::shared_ptr<DialogStyle> style_;
};

}  // namespace vistral::ui
