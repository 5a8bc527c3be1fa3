#pragma once

#include <string>
#include <vector>

namespace testsupport {

// A command line in the C form, argc and argv, for as long as the object lives.
class CommandLine {
public:
    CommandLine(std::vector<std::string> words = {}) : words_(std::move(words)) {
        for (auto& word : words_) pointers_.push_back(word.data());
        pointers_.push_back(nullptr);
    }
    CommandLine(int argc, char** argv) : CommandLine(std::vector<std::string>(argv, argv + argc)) {}
    CommandLine(const CommandLine& other) : CommandLine(other.words_) {}
    CommandLine& operator=(const CommandLine&) = delete;

    int count() const { return static_cast<int>(words_.size()); }
    // Null for no words at all, as for a program started without any.
    char** data() { return words_.empty() ? nullptr : pointers_.data(); }

private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

}  // namespace testsupport
