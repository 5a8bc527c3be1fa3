#pragma once

// The generated corpus of PNG, GIF and TIFF files that proves the engine's judgement of their
// data: whole files as Debian's writers make them (libvips, ImageMagick, GraphicsMagick,
// pngcrush, optipng, pngquant, gifsicle, tiffcp with every compression and layout, JPEG strips
// and tiles from tiffcp, ImageMagick and libvips at many qualities), some with
// harmless faults (a text or gamma chunk whose CRC fails, a tag no reader knows), and damaged
// files made from them as disks, copies and transfers damage them. Each set is made from a
// seed, the same every run; any count covers every form, the forms taken in turn.

#include <cstdint>
#include <string>
#include <vector>

namespace pelmor::image::corpus {

struct CorpusFile {
    std::string name;    // unique, fit for a file name, with the format's suffix
    std::string format;  // "png", "gif", "tiff"
    std::string kind;    // the form: its writer and options, or its damage
    std::string bytes;
    std::string twin;    // the whole file whose picture this one must give (itself when whole)
    std::string compression;  // of a TIFF: its data's compression, as its writer names it
};

// Whole files; every one must pass with its own picture.
std::vector<CorpusFile> wholeFormatFiles(std::uint64_t seed, std::size_t count);

// Damaged files: data bytes overwritten, inserted or deleted with and without their CRC (and a
// chunk's or sub-block's length) fixed, chunk CRCs broken, a PNG header's size or colour type
// changed under a right CRC, palette entries inserted, strips' byte counts and offsets changed,
// the file cut anywhere.
std::vector<CorpusFile> damagedFormatFiles(std::uint64_t seed, std::size_t count);
// The one of them at the index, as the set of that seed holds it.
CorpusFile damagedFormatFile(std::uint64_t seed, std::size_t index);

const std::vector<std::string>& wholeFormatKinds();
const std::vector<std::string>& damagedFormatKinds();

}  // namespace pelmor::image::corpus
