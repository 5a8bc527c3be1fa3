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
    explicit DragDispatcher(Window* window) : window_(window) {}
    DragDispatcher(const DragDispatcher&) = delete;
    DragDispatcher& operator=(const DragDispatcher&) = delete;

    void enter(const Point& windowPoint, std::vector<std::string> formats, DropAction allowed);
    void move(const Point& windowPoint, std::vector<std::string> formats, DropAction allowed);
    void leave();
    bool drop(const Point& windowPoint, DataTransfer data, DropAction action);
    void forget(Widget* widget);
    void setOutgoingData(std::map<std::string, DataTransfer::Bytes> data) { outgoing_ = std::move(data); }

    Widget* currentTarget() const { return target_; }
    bool isDragging() const { return dragging_; }
    const std::map<std::string, DataTransfer::Bytes>& outgoingData() const { return outgoing_; }

private:
    Widget* targetAt(const Point& windowPoint) const;
    void retarget(const Point& windowPoint, const std::vector<std::string>& formats, DropAction allowed);

    Window* window_;
    Widget* target_ = nullptr;
    bool dragging_ = false;
    std::map<std::string, DataTransfer::Bytes> outgoing_;
};

}  // namespace vistral::ui
