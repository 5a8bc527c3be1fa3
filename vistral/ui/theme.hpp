#pragma once

#include <memory>

namespace vistral::ui {

class WindowStyle;

// The style objects of one look; each is created on first use and then shared.
class Theme {
public:
    Theme() = default;
    Theme(const Theme&) = delete;
    Theme& operator=(const Theme&) = delete;
    virtual ~Theme() = default;

    std::shared_ptr<WindowStyle> windowStyle();

protected:
    virtual std::shared_ptr<WindowStyle> createWindowStyle();

private:
    std::shared_ptr<WindowStyle> windowStyle_;
};

}  // namespace vistral::ui
