#pragma once

#include <array>
#include <cstdio>
#include <string_view>

#include <jpeglib.h>

namespace pelmor::image {

// libjpeg's arithmetic decoder supplies zeros for a scan whose data meets a marker before the
// scan's last rows, and says nothing. An arithmetic encoder leaves out the zero bytes that end a
// scan's data, so a whole file's scan may stop so (a flat margin, a blank page), the zeros giving
// its exact picture. What follows tells a cut where anything can: another scan after a marker that
// may stand there, or the end marker (segments such as a comment before it), is how a whole file
// goes on; another file's start, or a marker that a well-formed file cannot have after scan data,
// shows the scan was cut. A scan that ends early where the file itself ends, without its end
// marker, was cut, unless its data ended inside a flat stretch and the zeros made nothing but
// that stretch, as the left-out bytes of an encoder do (a whole file may lack its end marker):
// the zeros after a cut inside a busy picture make blocks of changing colour and detail. A progressive one cut before its last scans lacks
// detail (see jpegDetail.hpp).
class ArithmeticEnds {
public:
    // Whether the decoder's arithmetic-coded scan met a marker other than a restart while rows of
    // it remain, which it then decodes from zeros.
    static bool metMarkerEarly(const jpeg_decompress_struct& info);

    // After a row of a scan the decoder completed: the reason when its scan met a marker that no
    // well-formed file has there; empty otherwise, as below.
    std::string_view afterRow(const jpeg_decompress_struct& info);
    // Each MCU an arithmetic decoder decoded, its blocks as it holds them: whether the zeros after
    // its scan's early end made anything but flat blocks.
    void mcuDecoded(const jpeg_decompress_struct& info, const JBLOCKROW* blocks);
    // The decoder read another scan's header: an early end before it was the encoder's.
    void scanHeaderRead();
    // At the end of the data: the reason when the last scan ended early and the file ended
    // (`fileEnded`) without its end marker; an early end that the end marker follows, with or
    // without segments between, is the encoder's.
    std::string_view atEnd(bool fileEnded) const;

private:
    // Whether the block holds nothing of the scan's own but what a flat stretch holds.
    bool flat(const jpeg_decompress_struct& info, const JCOEF* block, std::size_t component) const;

    // The marker the current scan met before its last row; 0 for none.
    int marker_ = 0;
    // MCUs decoded since the scan met its marker early; none before.
    int mcusSinceMarker_ = -1;
    // Each of the scan's components' last DC.
    std::array<JCOEF, MAX_COMPS_IN_SCAN> lastDc_{};
    std::array<bool, MAX_COMPS_IN_SCAN> seen_{};
    // Whether the last MCU before the scan met its marker was flat; a scan that meets it at once has none.
    bool lastFlat_ = true;
    bool zerosMadeDetail_ = false;
};

}  // namespace pelmor::image
