#pragma once

namespace pelmor::image {

// Whether the open file holds an SVG drawing, by its start: "<svg", or an XML declaration,
// comment or document type before one. Read without moving the file's offset, which the file's
// libvips sources share.
bool holdsSvg(int descriptor);

}  // namespace pelmor::image
