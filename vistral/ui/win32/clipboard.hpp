#pragma once

#include "vistral/ui/clipboard.hpp"

namespace vistral::ui::win32 {

// The Win32 clipboard, text as CF_UNICODETEXT only. A clipboard held by another program makes
// every operation do nothing (reads give "").
class Clipboard final : public vistral::ui::Clipboard {
public:
    void setText(const std::string& text) override;
    std::string text() override;
    void clear() override;
};

}  // namespace vistral::ui::win32
