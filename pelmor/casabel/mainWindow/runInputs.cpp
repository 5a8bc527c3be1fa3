/*
 * Compares a run's inputs with the places it would write to, finds its output format and drops
 * repeated inputs. Paths are compared after passing through resolved, so that links and relative
 * spellings of one file match. The answers describe the file system as it is at the call.
 */
#include "pelmor/casabel/mainWindow/runInputs.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <unordered_set>

#include "pelmor/image/outputNaming.hpp"
#include "trellin/common/pathText.hpp"

namespace fs = std::filesystem;

namespace pelmor::casabel {

namespace {

// A path that cannot be resolved is compared as given.
fs::path resolved(const fs::path& path) {
    std::error_code ec;
    // weakly_canonical resolves the part of the path that exists and keeps the rest, so an output
    // folder not yet created can still be compared.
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
        // Only the direct parent counts: a file source /a/b.png matches the folder /a, while
        // /a/sub/b.png does not.
        return !entry.isFolder && resolved(entry.path).parent_path() == folder;
    });
}

bool inputWouldBeWrittenOver(const std::vector<fs::path>& inputs, const fs::path& outputFolder,
                             const std::string& pattern, std::optional<pelmor::image::ImageFormat> format) {
    const std::string date = pelmor::image::namingDate(
        std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now()));
    const bool byFolder = pattern.find("{width}") != std::string::npos;
    // Any input may be the file that any output replaces: one input's name may be another's link.
    std::set<fs::path> sources;
    for (const fs::path& input : inputs) {
        const fs::path source = resolved(input);
        sources.insert(byFolder ? source.parent_path() : source);
    }
    // The target's folder resolved, its own name as written: the move replaces that entry, never
    // what a link there leads to.
    std::map<fs::path, fs::path> folders;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const fs::path target = outputFolder / trellin::pathFromUtf8(
                                                   pelmor::image::outputFileName(pattern, inputs[i], i + 1, 0, date, format));
        // Each distinct target folder is resolved once, however many inputs write into it; the
        // folder can vary because it is taken from the finished name.
        auto [folder, added] = folders.try_emplace(target.parent_path());
        if (added) {
            folder->second = resolved(target.parent_path());
        }
        if (sources.contains(byFolder ? folder->second : folder->second / target.filename())) {
            return true;
        }
    }
    return false;
}

std::optional<pelmor::image::ImageFormat> outputFormatOf(
    const std::vector<std::unique_ptr<pelmor::image::Action>>& actions) {
    std::optional<pelmor::image::ImageFormat> format;
    for (const auto& action : actions) {
        // The loop runs to the end so that a later announcement replaces an earlier one; without
        // any, the result is empty.
        if (const auto announced = action->outputFormat()) {
            format = announced->format;
        }
    }
    return format;
}

std::vector<fs::path> distinctInputs(std::vector<fs::path> inputs) {
    std::unordered_set<fs::path> seen;
    seen.reserve(inputs.size());
    // insert reports false for a path already seen, so the first mention stays, in its own
    // spelling. The set is captured by reference because the algorithm may copy the predicate.
    std::erase_if(inputs, [&seen](const fs::path& input) { return !seen.insert(resolved(input)).second; });
    return inputs;
}

}  // namespace pelmor::casabel
