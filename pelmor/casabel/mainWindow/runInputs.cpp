#include "pelmor/casabel/mainWindow/runInputs.hpp"

#include <algorithm>
#include <unordered_set>

namespace fs = std::filesystem;

namespace pelmor::casabel {

namespace {

// A path that cannot be resolved is compared as given.
fs::path resolved(const fs::path& path) {
    std::error_code ec;
    fs::path out = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? path.lexically_normal() : out;
}

}  // namespace

bool outputMatchesInput(const Sources& sources, const fs::path& outputFolder) {
    if (sources.containsPath(outputFolder)) {
        return true;
    }
    const fs::path folder = resolved(outputFolder);
    return std::any_of(sources.entries().begin(), sources.entries().end(), [&](const SourceEntry& entry) {
        return !entry.isFolder && resolved(entry.path).parent_path() == folder;
    });
}

std::vector<fs::path> distinctInputs(std::vector<fs::path> inputs) {
    std::unordered_set<fs::path> seen;
    seen.reserve(inputs.size());
    std::erase_if(inputs, [&seen](const fs::path& input) { return !seen.insert(resolved(input)).second; });
    return inputs;
}

}  // namespace pelmor::casabel
