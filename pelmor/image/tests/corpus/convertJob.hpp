#pragma once

// One Job that converts every input to PNG, as the corpora's sweeps judge what the engine reads.

#include <cstddef>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "pelmor/image/job.hpp"

namespace pelmor::image::corpus {

// Each input's result by its path; the outputs go into `out`, written by a pool of `workers`.
std::unordered_map<std::string, JobFileResult> convertToPng(const std::vector<std::filesystem::path>& inputs,
                                                            const std::filesystem::path& out, std::size_t workers);

}  // namespace pelmor::image::corpus
