#pragma once

#include <filesystem>
#include <vector>

#include "pelmor/casabel/data/sources.hpp"

namespace pelmor::casabel {

// True when a run writing into the folder could overwrite or re-read its own inputs: the folder is
// a folder source (or lies inside a recursive one), or it holds a file source.
bool outputMatchesInput(const Sources& sources, const std::filesystem::path& outputFolder);

// The inputs in their order with every later mention of a file already listed left out (the same
// file as a file source and inside a folder, or twice): each file runs once, so no two workers
// write one output at the same time.
std::vector<std::filesystem::path> distinctInputs(std::vector<std::filesystem::path> inputs);

}  // namespace pelmor::casabel
