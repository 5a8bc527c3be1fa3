#pragma once

#include <cstddef>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace pelmor::casabel {

// Paths kept as their native bytes in one buffer, each ended by a NUL, with the offset where
// each one ends: a folder of a hundred thousand files is two allocations instead of a path
// object, a string and a component list per file. The bytes are kept as the walk found them,
// whatever their encoding. A list no one changes any more may be read from any thread.
class PathList {
public:
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using reference = std::string_view;
        using pointer = void;

        Iterator() = default;
        Iterator(const PathList* list, std::size_t index) : list_(list), index_(index) {}
        std::string_view operator*() const { return (*list_)[index_]; }
        Iterator& operator++() {
            ++index_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const Iterator& other) const { return index_ == other.index_ && list_ == other.list_; }

    private:
        const PathList* list_ = nullptr;
        std::size_t index_ = 0;
    };

    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    // The bytes of all paths with their ends, which is what the list costs.
    std::size_t byteSize() const { return bytes_.size(); }

    // The path's native text, without its end; the character after it is a NUL.
    std::string_view operator[](std::size_t index) const {
        const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
        return {bytes_.data() + begin, ends_[index] - 1 - begin};
    }
    // For the calls that take a path as C text.
    const char* c_str(std::size_t index) const { return bytes_.data() + (index == 0 ? 0 : ends_[index - 1]); }
    std::filesystem::path path(std::size_t index) const { return std::filesystem::path((*this)[index]); }

    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }

    // A path given as its folder's text (ending in a separator, or empty) and a name.
    void append(std::string_view prefix, std::string_view name) {
        bytes_.append(prefix).append(name).push_back('\0');
        ends_.push_back(bytes_.size());
    }
    void append(std::string_view path) { append({}, path); }
    // Every path of another list, in its order.
    void append(const PathList& other);
    void reserve(std::size_t paths, std::size_t bytes) {
        ends_.reserve(paths);
        bytes_.reserve(bytes);
    }
    // Keeps the room, for a list refilled again and again.
    void clear() {
        bytes_.clear();
        ends_.clear();
    }

    std::vector<std::filesystem::path> paths() const;

private:
    std::string bytes_;
    std::vector<std::size_t> ends_;
};

}  // namespace pelmor::casabel
