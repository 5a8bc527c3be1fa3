/*
 * Keeps the representations in one map, so storing a type again replaces its bytes. Text is
 * written under two types and read back from the first one present.
 */
#include "vistral/ui/dataTransfer.hpp"

namespace vistral::ui {

namespace {
constexpr const char* kUtf8Text = "text/plain;charset=utf-8";
constexpr const char* kPlainText = "text/plain";
}  // namespace

void DataTransfer::setData(const std::string& mimeType, Bytes bytes) { entries_[mimeType] = std::move(bytes); }

const DataTransfer::Bytes& DataTransfer::data(const std::string& mimeType) const {
    // The result is a reference, so the empty answer must outlive the call.
    static const Bytes none;
    auto it = entries_.find(mimeType);
    return it == entries_.end() ? none : it->second;
}

bool DataTransfer::hasFormat(const std::string& mimeType) const { return entries_.contains(mimeType); }

std::vector<std::string> DataTransfer::formats() const {
    std::vector<std::string> result;
    result.reserve(entries_.size());
    for (const auto& [type, bytes] : entries_) result.push_back(type);
    return result;
}

void DataTransfer::setText(const std::string& text) {
    entries_[kUtf8Text] = Bytes(text.begin(), text.end());
    entries_[kPlainText] = Bytes(text.begin(), text.end());
}

std::string DataTransfer::text() const {
    for (const char* type : {kUtf8Text, kPlainText}) {
        auto it = entries_.find(type);
        // Presence decides, not content: an empty UTF-8 entry ends the search, and plain text is
        // not tried.
        if (it != entries_.end()) return std::string(it->second.begin(), it->second.end());
    }
    return {};
}

void DataTransfer::clear() { entries_.clear(); }

}  // namespace vistral::ui
