#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vistral::ui {

// Dragged or dropped data: one byte string per MIME type.
class DataTransfer {
public:
    using Bytes = std::vector<std::uint8_t>;

    void setData(const std::string& mimeType, Bytes bytes) { entries_[mimeType] = std::move(bytes); }
    void setText(const std::string& mimeType, const std::string& text) {
        entries_[mimeType] = Bytes(text.begin(), text.end());
    }
    bool hasFormat(const std::string& mimeType) const { return entries_.contains(mimeType); }
    // Empty when the type is absent.
    const Bytes& data(const std::string& mimeType) const;
    std::vector<std::string> formats() const;
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }
    const std::map<std::string, Bytes>& entries() const { return entries_; }
    std::map<std::string, Bytes>& entries() { return entries_; }

private:
    std::map<std::string, Bytes> entries_;
};

}  // namespace vistral::ui
