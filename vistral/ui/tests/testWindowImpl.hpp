/*
 * Provides a window backend without a native window, which keeps each request in public fields for
 * a test to read. The order of requests is in calls, while arguments such as the title or drag
 * data are kept as their latest value.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vistral/ui/application.hpp"
#include "vistral/ui/theme.hpp"
#include "vistral/ui/window.hpp"
#include "vistral/ui/windowImpl.hpp"

namespace vistral::ui::testing {

// A native half that records what the window asks of it; tests fire its callbacks as the platform would.
class RecordingImpl : public Window::Impl {
public:
    using Impl::Impl;
    ~RecordingImpl() override { calls.push_back("~Impl"); }

    void setVisible(bool v) override { calls.push_back(v ? "show" : "hide"); }
    void destroy() override {
        calls.push_back("destroy");
        destroyed = true;
    }
    void setTitle(const std::string& t) override {
        title = t;
        calls.push_back("title");
    }
    void setGeometry(const Rect& r) override {
        calls.push_back("geometry");
        lastGeometry = r;
    }
    void startDrag(DataTransfer data, DropAction allowed, std::optional<DragImage>) override {
        calls.push_back("startDrag");
        dragData = std::move(data);
        dragAllowed = allowed;
    }
    // Repaint requests go to a list of their own and leave no entry in calls; an empty optional is
    // kept as it came.
    void update(std::optional<Rect> area) override { updates.push_back(area); }
    void setEnabled(bool e) override { calls.push_back(e ? "enable" : "disable"); }
    void setOwner(Impl* o) override { owner = o; }

    std::vector<std::string> calls;
    std::vector<std::optional<Rect>> updates;
    bool destroyed = false;
    Impl* owner = nullptr;
    Rect lastGeometry;
    DataTransfer dragData;
    DropAction dragAllowed = DropAction::None;
};

// The cast is unchecked: the window must have an impl, and it must be a RecordingImpl.
inline RecordingImpl& recording(Window& w) { return *static_cast<RecordingImpl*>(w.impl()); }

}  // namespace vistral::ui::testing
