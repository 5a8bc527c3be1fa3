#pragma once

#include <cstddef>

namespace pelmor::image {

// The engine judges its JPEG decoders beyond libvips' strict read (see engineDecoders.hpp) only
// where that is safe and takes effect: the libjpeg loaded has the layout the program reaches into
// it with, each of its entries that the program takes over binds, and libvips' decoders reach
// them (a libvips that carries its own libjpeg does not). Checked once, as libvips starts (see
// ensureVipsStarted); where it fails the engine says so once in the log, reaches into no decoder,
// and a JPEG input is judged by libvips' strict read alone.
bool judgesJpegDecoders();

// The check, made by libvips' start-up, once, after libvips started or failed to.
void checkJpegJudgement(bool libvipsStarted);

// Whether a decoder made with this version and structure size, as its caller passes them to
// jpeg_CreateDecompress, may be reached into.
bool reachesDecoder(int version, std::size_t size);

}  // namespace pelmor::image
