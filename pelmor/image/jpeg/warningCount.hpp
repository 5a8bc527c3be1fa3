#pragma once

#include <cstdio>

#include <jpeglib.h>

namespace pelmor::image {

// libvips ends a read at its decoder's hundredth warning, whatever they are: a scanner's page
// with stray bytes before each of its thousands of restart markers would never be read, though
// every warning of it was judged harmless before the read that tolerates them. A decoder of the
// engine's reads has its warnings reach libvips' handler as one: libvips still hears the first
// (and a strict read still stops there), and the judgement of the file's data, not their count,
// decides. Called for such a decoder once libvips has set its handlers.
void countWarningsAsOne(j_decompress_ptr info);

}  // namespace pelmor::image
