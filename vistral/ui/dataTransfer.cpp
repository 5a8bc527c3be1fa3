#include "vistral/ui/dataTransfer.hpp"

namespace vistral::ui {

const DataTransfer::Bytes& DataTransfer::data(const std::string& mimeType) const {
    static const Bytes none;
    auto it = entries_.find(mimeType);
    return it == entries_.end() ? none : it->second;
}

std::vector<std::string> DataTransfer::formats() const {
    std::vector<std::string> result;
    result.reserve(entries_.size());
    for (const auto& [type, bytes] : entries_) result.push_back(type);
    return result;
}

}  // namespace vistral::ui
