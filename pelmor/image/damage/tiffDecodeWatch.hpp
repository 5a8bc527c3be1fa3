#pragma once

#include <string_view>

namespace pelmor::image {

// libtiff tells of damage in a strip or tile that it decodes (a JPEG strip cut short, a fax code
// word that is no code, a line of the wrong length) only as a warning, and some of its decoders
// report an error yet return the strip as read, the rest of it blank: libvips writes such a
// picture as a success. libtiff's decode entries that libvips calls are taken over here, reached
// through the dynamic linker as libjpeg's are (see libjpegEntries.cpp): a decode during which
// libtiff warned of damage or reported an error fails, with libtiff's words reported as libvips
// reports libtiff's errors. Warnings while the file's directory is read (an unknown or malformed
// tag, which no picture depends on) and those that tell of a writer's harmless habit pass; stray
// bytes before a JPEG strip's end marker pass where the strip's stream shows them padding (see
// tiffJpegChunk.hpp). The handlers that the process sets for libtiff's messages are taken over too: the watch's stand in
// libtiff, and pass every message on to the one set. A deflate strip's stream is read to its end,
// where zlib checks its Adler-32, which libtiff stops short of once it holds the strip's bytes
// (zlib's inflate and libdeflate's decompression are taken over for that, and only inside a
// decode entry do they do more than pass the call on). Only the engine's reads are judged: the
// TIFFs opened while a thread reports into a file's text (libtiff's opening and closing entries
// are taken over to know them), whose damage reaches that text on whatever thread libvips
// decodes them. Every other reader in the process meets libtiff as it is. Each stream of a file
// is checked once, however many strips share it, and no further than a strip or tile of the
// picture reaches: a file's checks cost what its picture does. A JBIG strip's or tile's header
// is checked against the picture before libtiff decodes it (jbigHeader.hpp).

// Whether a warning of libtiff met while a strip or tile is decoded tells of no damage.
bool harmlessTiffWarning(std::string_view message);

// Whether callers are given the program's definitions, and libtiff's own are there.
bool tiffEntriesBind();

}  // namespace pelmor::image
