#pragma once

#include <string_view>

namespace pelmor::image {

// libheif ends the process through its own assertions on some files (heifItems.hpp tells the
// forms known). Its entries that an engine's read goes through (reading the file, taking its
// pictures, decoding one) are taken over here: for a context made during an engine's read, each
// runs with the calling thread guarded, and an assertion there fails that call, and that file,
// in place of the process. libheif decodes a grid's tiles on threads of its own, out of the
// guard's reach: the context of a file whose grid is made of derived pictures decodes them on
// the guarded thread. Every other user of libheif meets it as it is.

// The libheif contexts that the calling thread makes meanwhile are the engine's.
class EngineHeifRead {
public:
    explicit EngineHeifRead(bool tilesOnCaller);
    ~EngineHeifRead();
    EngineHeifRead(const EngineHeifRead&) = delete;
    EngineHeifRead& operator=(const EngineHeifRead&) = delete;
};

// The message of a libheif call that its assertion ended.
inline constexpr std::string_view kLibheifStopped = "libheif stopped on a part of the file it cannot read";

// Whether the program's entries take libheif's place, and libheif's own are there.
bool libheifEntriesBind();

}  // namespace pelmor::image
