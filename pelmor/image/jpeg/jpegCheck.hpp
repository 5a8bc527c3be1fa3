#pragma once

#include <optional>
#include <stop_token>
#include <string>

#include "pelmor/image/decodeBudget.hpp"
#include "pelmor/image/jpeg/jpegDamage.hpp"

namespace pelmor::image {

// A JPEG input's verdicts for the job: from its header before any pixel is decoded, and from a
// read of all its data where a warning calls for one. The decoder's memory is held from the
// budget for as long as the check lives, that is for the file's whole way.
class JpegCheck {
public:
    // Nothing when the file is no JPEG or its header does not read (the decode says why). Waits
    // while others hold the memory this file's decoder takes, with what the caller holds given
    // back meanwhile by `aside` (see DecodeBudget::reserveWaiting), until `stop` ends the wait.
    static std::optional<JpegCheck> of(int descriptor, DecodeBudget& budget, std::stop_token stop,
                                       const DecodeBudget::Aside& aside);

    // The stop ended its wait for memory: the file goes no further.
    bool stopped() const { return stopped_; }

    // Why the file fails before it is decoded: its header makes libjpeg guess its colours, its
    // decoder takes more than the whole budget, or its arithmetic-coded data, which libjpeg decodes
    // without a word of damage, lost some or cannot show that it lost none; empty when it may be
    // decoded.
    const std::string& refusal() const { return refusal_; }

    // The verdict of a read of all the file's data, made once.
    const JpegDamage& damage();

private:
    JpegCheck(int descriptor, const JpegHeader& header) : descriptor_(descriptor), header_(header) {}

    int descriptor_;
    JpegHeader header_;
    DecodeBudget::Reservation memory_;
    std::string refusal_;
    bool stopped_ = false;
    std::optional<JpegDamage> damage_;
};

}  // namespace pelmor::image
