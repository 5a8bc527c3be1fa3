#pragma once

// The generated JPEG corpus that proves the engine's judgement of JPEGs: whole files as many
// encoders write them, with and without stray bytes where devices leave them, and files damaged
// as disks, copies and transfers damage them. Each set is made from a seed, the same every run;
// any count covers every form, the forms taken in turn.

#include <cstdint>
#include <string>
#include <vector>

namespace pelmor::image::corpus {

struct CorpusJpeg {
    std::string name;     // unique, fit for a file name
    std::string kind;     // the form: "libjpeg-scans", "stray-before-end", "restart-delete-16", ...
    std::string bytes;
    std::string twin;     // the whole file whose picture this one must give (itself when whole)
    std::string content;  // what the picture shows: "photo", "zone-plate", ...
};

// Whole files, stray bytes among them; every one must pass with its twin's pixels.
std::vector<CorpusJpeg> cleanJpegs(std::uint64_t seed, std::size_t count);
// The one of them at the index, as the set of that seed holds it.
CorpusJpeg cleanJpeg(std::uint64_t seed, std::size_t index);

// Damaged photos: bytes overwritten, inserted or deleted, a stretch duplicated, a restart
// interval dropped or doubled, the file cut inside its data, in baseline files with and without
// restarts, in progressive ones and in files with a scanner's stray bytes before every restart
// marker (the twin keeps those).
std::vector<CorpusJpeg> damagedJpegs(std::uint64_t seed, std::size_t count);
// The one of them at the index, as the set of that seed holds it.
CorpusJpeg damagedJpeg(std::uint64_t seed, std::size_t index);

// The forms, in the order they are taken.
const std::vector<std::string>& cleanKinds();
const std::vector<std::string>& damagedKinds();

}  // namespace pelmor::image::corpus
