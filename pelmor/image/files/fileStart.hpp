#pragma once

#include <cstddef>
#include <string>

namespace pelmor::image {

// The first bytes of the open file, at most `most`, by which its kind is told; empty where it
// cannot be read. Read without moving the file's offset, which the file's libvips sources share.
std::string fileStart(int descriptor, std::size_t most);

}  // namespace pelmor::image
