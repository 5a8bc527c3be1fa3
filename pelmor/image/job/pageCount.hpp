#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include <vips/vips8>

namespace pelmor::image {

// The pages of a file as its header tells them (the frames of an animation); a run reads and
// writes only the first.
struct PageCount {
    int pages = 1;
    bool frames = false;
};

PageCount pageCountOf(const vips::VImage& header);

// What the result of a file written with its first page alone says: "The file has 3 pages;
// Pelmor wrote only the first"; empty for a file of one page.
std::string pagesNote(const PageCount& count);

// SaveFailed, with the reason in `reason`, when the file under `name` in the open folder is the
// input itself, the file open as `input`, and holds more pages than the one a save writes: the
// original is kept.
std::error_code refuseLosingPages(const PageCount& count, int input, int folder, const std::filesystem::path& name,
                                  std::string& reason);

}  // namespace pelmor::image
