#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pelmor/casabel/data/sources.hpp"
#include "pelmor/image/action.hpp"

namespace pelmor::casabel {

// True when a run writing into the folder could overwrite or re-read its own inputs: the folder is
// a folder source (or lies inside a recursive one), or it holds a file source.
bool outputMatchesInput(const Sources& sources, const std::filesystem::path& outputFolder);

// True when an input file, its links resolved, is the very file that an output would be written
// over, its own or another input's: each input's name from the pattern at its index, with today's
// date and the format's extension. A pattern with "{width}" is named only after processing; then
// the folders are compared.
bool inputWouldBeWrittenOver(const std::vector<std::filesystem::path>& inputs,
                             const std::filesystem::path& outputFolder, const std::string& pattern,
                             std::optional<pelmor::image::ImageFormat> format);

// The format the run's files are saved in: the last one an action announces.
std::optional<pelmor::image::ImageFormat> outputFormatOf(
    const std::vector<std::unique_ptr<pelmor::image::Action>>& actions);

// The inputs in their order with every later mention of a file already listed left out (the same
// file as a file source and inside a folder, or twice): each file runs once, so no two workers
// write one output at the same time.
std::vector<std::filesystem::path> distinctInputs(std::vector<std::filesystem::path> inputs);

}  // namespace pelmor::casabel
