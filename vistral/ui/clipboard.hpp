#pragma once

#include <string>

namespace vistral::ui {

// The system's plain-text clipboard. Text is UTF-8.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setText(const std::string& text) = 0;
    virtual std::string text() = 0;
    virtual void clear() = 0;
};

}  // namespace vistral::ui
