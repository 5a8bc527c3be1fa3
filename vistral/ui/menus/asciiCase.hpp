#pragma once

namespace vistral::ui {

// Locale-free on purpose: only ASCII letters change, so multi-byte UTF-8 never matches across case.
constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace vistral::ui
