#pragma once

// A picture as a libvips saver writes it into memory, in the format of the suffix.

#include <cstddef>
#include <string>

#include <glib.h>
#include <vips/vips8>

namespace pelmor::image::corpus {

inline std::string savedBytes(const vips::VImage& image, const char* suffix, vips::VOption* options = nullptr) {
    void* buffer = nullptr;
    std::size_t size = 0;
    image.write_to_buffer(suffix, &buffer, &size, options);
    std::string bytes(static_cast<const char*>(buffer), size);
    g_free(buffer);
    return bytes;
}

}  // namespace pelmor::image::corpus
