#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vistral/ui/toastOptions.hpp"
#include "vistral/ui/widget.hpp"

namespace vistral::ui {

class ToastStyle;

// Where toasts take their time from; the steady clock unless a test drives one.
using ToastClock = std::function<std::chrono::steady_clock::time_point()>;

// One notification of a window's toaster: a root widget in window coordinates, sized by its style.
class Toast : public Widget {
public:
    Toast(Window* window, std::uint64_t id, ToastOptions options, std::shared_ptr<ToastStyle> style,
          ToastClock clock = {});
    ~Toast() override;

    void paint(gfx::Canvas& canvas, const Rect& clip) override;
    void themeChanged() override;

    // Moves the top-left corner to a window point, keeping the size.
    void move(const Point& windowPoint);
    void relayout() override;

    // −1 without a duration, else the share of the duration still to run, 0..1.
    float remainingFraction() const;
    bool isExpired() const;
    // Toast-local points.
    int actionIndexAt(const Point& point) const;
    bool isCloseButtonAt(const Point& point) const;
    void setCloseHovered(bool hovered);
    void setHoveredAction(int index);

    std::uint64_t id() const { return id_; }
    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }
    const std::vector<ToastAction>& actions() const { return actions_; }
    std::int64_t duration() const { return duration_; }
    const std::shared_ptr<ToastStyle>& style() const { return style_; }
    const std::vector<std::string>& messageLines() const { return messageLines_; }
    bool isCloseHovered() const { return closeHovered_; }
    int hoveredAction() const { return hoveredAction_; }

private:
    static std::shared_ptr<ToastStyle> resolveStyle(std::shared_ptr<ToastStyle> style);
    std::chrono::nanoseconds elapsed() const;

    std::uint64_t id_;
    std::string title_;
    std::string message_;
    Image icon_;
    std::vector<ToastAction> actions_;
    std::int64_t duration_;
    std::shared_ptr<ToastStyle> style_;
    std::vector<std::string> messageLines_;
    std::vector<std::string> actionLabels_;
    ToastClock clock_;
    std::chrono::steady_clock::time_point created_;
    bool closeHovered_ = false;
    int hoveredAction_ = -1;
};

}  // namespace vistral::ui
