#pragma once

#include <string>
#include <string_view>

namespace vistral::gfx {

// Decodes UTF-8 one code point at a time. A byte that cannot start a sequence gives U+FFFD and is
// consumed alone; a sequence cut short gives one U+FFFD and the offending byte starts afresh.
// A NUL (or a sequence whose value is 0) ends the text. Values are not validated further:
// overlong forms, surrogates and values above U+10FFFF pass as decoded.
std::u32string decodeUtf8(std::string_view text);

}  // namespace vistral::gfx
