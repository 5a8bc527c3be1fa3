#pragma once

// One Job converting every file of a corpus to PNG, as the corpora's judges run the engine.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pelmor/image/job.hpp"

namespace pelmor::image::corpus {

// Each input's result, by its path as text; the outputs go into `out`, on a pool of `workers`.
std::unordered_map<std::string, JobFileResult> convertToPng(const std::vector<std::filesystem::path>& inputs,
                                                            const std::filesystem::path& out, std::size_t workers);

// The same with any actions.
std::unordered_map<std::string, JobFileResult> runJob(const std::vector<std::filesystem::path>& inputs,
                                                      std::vector<std::unique_ptr<Action>> actions,
                                                      const std::filesystem::path& out, std::size_t workers);

}  // namespace pelmor::image::corpus
