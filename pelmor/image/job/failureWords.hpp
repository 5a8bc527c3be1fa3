#pragma once

#include <string>
#include <vector>

namespace pelmor::image {

// libvips reports a failure in lines of its own ("vipspng: libpng read error", "vips2png: unable to
// write to target target_custom"), each led by the name of the function or part that wrote it, and
// its format detection adds the complaints of every loader that was asked. A user reads one
// sentence of them: what is wrong with the file, without the names of libvips' insides; the log
// keeps the lines whole.

// The sentence of the lines that says why, in the user's words (see decoderWords.hpp) or
// without its function's name; where no line says why, that of libvips' warnings meanwhile,
// which is where libpng tells it. Empty when neither says more than libvips' own plumbing.
// A file known to be a TIFF is told in a TIFF's words whatever its lines (its JPEG tiles' alone).
std::string failureWords(const std::vector<std::string>& lines, const std::vector<std::string>& warnings = {},
                         bool tiff = false);

// Whether a failure that came while the pixels were computed is the input's: a loader's line
// says so, or, where the lines say nothing of why, a warning of damage that a decoder met.
bool failedLoading(const std::vector<std::string>& lines, const std::vector<std::string>& warnings);

// Whether a line is a loader's: a failure that came while the pixels were computed, in a step or
// in the save, is then the input's.
bool fromLoader(const std::vector<std::string>& lines);

// libvips' text as one string ("a; b"), which the lines were joined into, as lines again.
std::vector<std::string> splitJoined(const std::string& text);

// The lines with the system's cause of a failed write in place of the one that lost it: libvips
// reports a buffered write's failure with the write's result as errno ("unix error: Unknown
// error -1").
std::vector<std::string> withSystemCause(std::vector<std::string> lines, const std::string& cause);

}  // namespace pelmor::image
