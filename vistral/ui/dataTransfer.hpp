#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vistral::ui {

// Dragged or dropped data: several representations of one content, each stored as raw bytes under
// its MIME type. Types are kept exactly as given and ordered byte-wise.
class DataTransfer {
public:
    using Bytes = std::vector<std::uint8_t>;

    void setData(const std::string& mimeType, Bytes bytes);
    // The stored bytes; for an absent type one shared empty vector that lives until the program ends.
    const Bytes& data(const std::string& mimeType) const;
    bool hasFormat(const std::string& mimeType) const;
    std::vector<std::string> formats() const;
    // Stores the UTF-8 bytes under both text types, the preferred one first.
    void setText(const std::string& text);
    // The preferred text type's bytes, else plain text's, else empty.
    std::string text() const;
    void clear();
    bool empty() const { return entries_.empty(); }
    const std::map<std::string, Bytes>& entries() const { return entries_; }

private:
    std::map<std::string, Bytes> entries_;
};

}  // namespace vistral::ui
