/*
 * Settles from a JPEG's header, then the memory budget, then for arithmetic coding a read of all
 * the data, whether the file may be decoded; that read comes last because its own decoder needs
 * the reserved memory.
 */
#include "pelmor/image/jpeg/jpegCheck.hpp"

#include <utility>

#include "pelmor/image/jpeg/jpegJudgement.hpp"

namespace pelmor::image {

std::optional<JpegCheck> JpegCheck::of(int descriptor, DecodeBudget& budget, std::stop_token stop,
                                       const DecodeBudget::Aside& aside) {
    const std::optional<JpegHeader> header = readJpegHeader(descriptor);
    if (!header) {
        return std::nullopt;
    }
    JpegCheck check(descriptor, *header);
    if (!header->unreadable.empty()) {
        check.refusal_ = header->unreadable;
        return check;
    }
    // Zero for a file of a single scan, which therefore neither waits nor reserves.
    if (header->decoderBytes > 0) {
        std::optional<DecodeBudget::Reservation> memory =
            budget.reserveWaiting(header->decoderBytes, std::move(stop), aside);
        if (!memory) {
            check.stopped_ = true;
            return check;
        }
        check.memory_ = std::move(*memory);
        // No reservation means the stop came; one that holds nothing means the budget can never
        // fit this decoder.
        if (!check.memory_.held()) {
            check.refusal_ = tooLargeToDecode(*header);
            return check;
        }
    }
    // Where libjpeg may not be reached into, libvips' strict read alone judges the file.
    if (header->arithmetic && judgesJpegDecoders()) {
        // The verdict stays in damage_, so a later damage() does not read the file again.
        check.refusal_ = check.damage().lost;
    }
    return check;
}

const JpegDamage& JpegCheck::damage() {
    if (!damage_) {
        // The file is a JPEG: its header read.
        damage_ = readJpegDamage(descriptor_, header_.decoderBytes).value_or(JpegDamage{});
    }
    return *damage_;
}

}  // namespace pelmor::image
