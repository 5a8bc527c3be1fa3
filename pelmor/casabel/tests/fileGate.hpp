#pragma once

#include <boost/asio/post.hpp>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include "pelmor/image/actionRegistry.hpp"
#include "trellin/async/uiExecutionContext.hpp"

namespace pelmor::casabel::test {

// A step that holds every file reaching it until the test opens it: the files the workers have
// taken up stay in progress for as long as the test needs.
class FileGate {
public:
    void pass() {
        std::unique_lock lock(mutex_);
        ++held_;
        // The test's loop, which waits for messages, hears of it.
        if (ui_) boost::asio::post(*ui_, [] {});
        opened_.wait(lock, [this] { return open_; });
    }
    void wakes(trellin::UiExecutionContext::Executor ui) {
        std::lock_guard lock(mutex_);
        ui_ = ui;
    }
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    // Holds the files of another run, none of the last one's still at the gate.
    void close() {
        std::lock_guard lock(mutex_);
        open_ = false;
        held_ = 0;
    }
    std::size_t held() const {
        std::lock_guard lock(mutex_);
        return held_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
    std::size_t held_ = 0;
    std::optional<trellin::UiExecutionContext::Executor> ui_;
};

class GateAction final : public pelmor::image::Action {
public:
    explicit GateAction(std::shared_ptr<FileGate> gate) : gate_(std::move(gate)) {}
    std::error_code perform(vips::VImage&) override {
        gate_->pass();
        return {};
    }
    pelmor::image::ActionMeta meta() override { return {}; }
    pelmor::image::ParamMap params() override { return {}; }

private:
    std::shared_ptr<FileGate> gate_;
};

// The gate as a step of the registry while this lives; opened on the way out, so that no worker
// is left waiting.
class GateStep {
public:
    GateStep() {
        pelmor::image::registerAction({kName, {}, "blur", "", "Test"}, [gate = gate_](const pelmor::image::ParamMap&) {
            return std::expected<std::unique_ptr<pelmor::image::Action>, std::error_code>(
                std::make_unique<GateAction>(gate));
        });
    }
    ~GateStep() {
        gate_->open();
        std::erase_if(pelmor::image::actionRegistry(), [](const auto& entry) { return entry.meta.name == kName; });
    }
    GateStep(const GateStep&) = delete;
    GateStep& operator=(const GateStep&) = delete;

    static constexpr const char* kName = "Gate";
    FileGate& gate() { return *gate_; }

private:
    std::shared_ptr<FileGate> gate_ = std::make_shared<FileGate>();
};

}  // namespace pelmor::casabel::test
