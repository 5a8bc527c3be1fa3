#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>

#include <boost/asio/post.hpp>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <vips/vips8>

#include "casabel/application.hpp"
#include "pelmor/casabel/data/settingsStore.hpp"
#include "pelmor/casabel/mainWindow/mainWindow.hpp"
#include "pelmor/image/actions/builtinActions.hpp"
#include "pelmor/image/imageIo.hpp"
#include "testing/messagePump.hpp"
#include "testing/shellApplication.hpp"
#include "testing/tempDir.hpp"
#include "uiTestSupport.hpp"
#include "vistral/ui/application.hpp"
#include "vistral/ui/controls/label.hpp"
#include "vistral/ui/controls/messageBox.hpp"
#include "vistral/ui/timer.hpp"
#include "windowTestSupport.hpp"

namespace pelmor::casabel::test {

namespace fs = std::filesystem;

// The application shell without its message loop, with the front end's fonts and actions: the
// test drives the loop itself.
class ShellApplication : public testsupport::ShellApplication {
public:
    explicit ShellApplication(char** argv, const std::string& name = "pelmortest")
        : testsupport::ShellApplication(name, {1, argv}) {
        registerFrontEndFonts(fontRegistry(), FontWeights::RegularOnly);
        pelmor::image::registerBuiltinActions();
    }
};

// Real pictures for a run: gradients written by libvips as JPEG.
inline std::vector<fs::path> makeImages(const fs::path& folder, int count, int width = 96, int height = 64,
                                        const std::string& prefix = "img") {
    pelmor::image::ensureVipsStarted();
    fs::create_directories(folder);
    const vips::VImage xy = vips::VImage::xyz(width, height);
    const vips::VImage picture =
        xy[0].bandjoin(xy[1]).bandjoin_const({90.0}).cast(VIPS_FORMAT_UCHAR).copy(
            vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    std::vector<fs::path> paths;
    for (int i = 0; i < count; ++i) {
        paths.push_back(folder / (prefix + std::to_string(i) + ".jpg"));
        picture.jpegsave(paths.back().c_str());
    }
    return paths;
}

// A box seen by the test, and the button it pressed.
struct SeenBox {
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
};

// Runs the message loop: one message at a time, waiting when there is none, until done() holds.
// After every message the status text is noted when it changed.
class Loop {
public:
    explicit Loop(vistral::ui::Application& app) : app_(app) {}

    void until(const std::function<bool()>& done, testsupport::Awaited awaited = {}) {
        testsupport::pumpUntil(done, std::move(awaited), [this](const MSG&) { noteStatus(); });
    }

    // Waits until every worker of the pool is idle and the UI thread has run what came back,
    // repeatedly, until nothing new arrives.
    void settle(trellin::ThreadPool& pool) {
        for (bool more = true; more;) {
            std::vector<std::promise<void>> markers(pool.size());
            for (std::size_t i = 0; i < pool.size(); ++i)
                boost::asio::post(pool.executor(i), [&marker = markers[i]] { marker.set_value(); });
            for (auto& marker : markers) marker.get_future().wait();
            more = testsupport::pump([this](const MSG&) { noteStatus(); }) > 0;
        }
    }

    // Answers the next message boxes, in order, by clicking the button at each index (Yes 0, No 1).
    // `during` runs while a box is up, before its button is clicked; the click waits until
    // `answerWhen` holds, checked on each turn of the box's loop.
    void answerBoxes(std::vector<int> buttons, std::function<void(const SeenBox&)> during = {},
                     std::function<bool()> answerWhen = {}) {
        answers_ = std::move(buttons);
        next_ = 0;
        clicked_ = false;
        seen_ = false;
        during_ = std::move(during);
        answerWhen_ = std::move(answerWhen);
        // A timer looks for the box: its expiries come after input and painting, in whichever
        // loop runs (the box's own included), so the box can show and take the click.
        poller_ = std::make_unique<vistral::ui::Timer>();
        poller_->onExpired().connect([this] { poll(); });
        poller_->setExpirationInterval(std::chrono::milliseconds(1));
    }
    bool answeredAll() const { return next_ >= answers_.size(); }

    void watchStatus(const vistral::ui::Label* label) { status_ = label; }
    std::vector<std::string> statuses;
    std::vector<SeenBox> boxes;

    void noteStatus() {
        if (status_ && (statuses.empty() || statuses.back() != status_->text())) statuses.push_back(status_->text());
    }

private:
    vistral::ui::MessageBox* visibleBox() const {
        for (vistral::ui::Window* w : app_.windows())
            if (auto* box = dynamic_cast<vistral::ui::MessageBox*>(w); box && box->isVisible()) return box;
        return nullptr;
    }

    // Looks for the box on every turn of whichever loop runs, the box's own included.
    void poll() {
        if (answeredAll()) return;
        vistral::ui::MessageBox* box = visibleBox();
        if (!clicked_ && box) {
            noteStatus();
            if (!seen_) {
                SeenBox seen{box->title(), box->message(), {}};
                for (const auto* b : box->buttons()) seen.buttons.push_back(b->text());
                boxes.push_back(seen);
                seen_ = true;
                if (during_) during_(seen);
            }
            if (answerWhen_ && !answerWhen_()) return;
            const auto* button = box->buttons().at(static_cast<std::size_t>(answers_[next_]));
            testsupport::WindowInput input(*box);
            const vistral::ui::Point origin = button->absoluteOrigin();
            input.click(origin.x + button->width() / 2, origin.y + button->height() / 2);
            clicked_ = true;
        } else if (clicked_ && !box) {
            clicked_ = false;
            seen_ = false;
            ++next_;
        }
        if (answeredAll()) poller_->stop();
    }

    vistral::ui::Application& app_;
    const vistral::ui::Label* status_ = nullptr;
    std::vector<int> answers_;
    std::size_t next_ = 0;
    bool clicked_ = false;
    bool seen_ = false;
    std::function<void(const SeenBox&)> during_;
    std::function<bool()> answerWhen_;
    std::unique_ptr<vistral::ui::Timer> poller_;
};

}  // namespace pelmor::casabel::test
