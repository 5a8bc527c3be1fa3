#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "vistral/ui/dataTransfer.hpp"
#include "vistral/ui/dropAction.hpp"
#include "vistral/ui/point.hpp"

namespace vistral::ui {

class Widget;
class Window;

// Delivers the platform's drag and drop to the deepest drop-target widget under the pointer.
class DragDispatcher {
public:
    explicit DragDispatcher(Window* root) : root_(root) {}
    DragDispatcher(const DragDispatcher&) = delete;
    DragDispatcher& operator=(const DragDispatcher&) = delete;

    void dragEnter(const Point& windowPoint, std::vector<std::string> formats, DropAction allowed);
    void dragMove(const Point& windowPoint, std::vector<std::string> formats, DropAction allowed);
    void dragLeave();
    bool drop(const Point& windowPoint, DataTransfer data, DropAction allowed);
    void widgetDestroyed(Widget* widget);
    // A subtree that leaves the window takes its part in the drag with it, silently.
    void subtreeDetached(const Widget* root);
    void setOutgoingData(std::map<std::string, DataTransfer::Bytes> data) { outgoing_ = std::move(data); }

    Widget* currentTarget() const { return target_; }
    bool isActive() const { return active_; }
    const std::map<std::string, DataTransfer::Bytes>& outgoingData() const { return outgoing_; }

private:
    Widget* findTarget(const Point& windowPoint) const;
    void setTarget(const Point& windowPoint, const std::vector<std::string>& formats, DropAction allowed);
    void end();

    Window* root_;
    Widget* target_ = nullptr;
    // The widget about to become the target while the old one handles its leave; cleared when destroyed.
    Widget* pending_ = nullptr;
    bool active_ = false;
    std::map<std::string, DataTransfer::Bytes> outgoing_;
};

}  // namespace vistral::ui
