#pragma once

#include <cstdio>
#include <string_view>

#include <jpeglib.h>

namespace pelmor::image {

// libjpeg's arithmetic decoder supplies zeros for a scan whose data meets a marker before the
// scan's last rows, and says nothing. An arithmetic encoder leaves out the zero bytes that end a
// scan's data, so a whole file's scan may stop so, the zeros giving its exact picture; a scan cut
// short stops so too. What follows tells them apart where anything can: another scan after a
// marker that may stand there shows the file goes on whole; another file's start, or a marker that
// a well-formed file cannot have after scan data, shows the scan was cut. A last scan that meets
// the end marker before its last row looks the same whole or cut. Inside the last row the marker
// stands where the encoder's own end leaves it.
class ArithmeticEnds {
public:
    // Whether the decoder's arithmetic-coded scan met a marker other than a restart while rows of
    // it remain, which it then decodes from zeros.
    static bool metMarkerEarly(const jpeg_decompress_struct& info);

    // After a row of a scan the decoder completed: the reason when its scan met a marker that no
    // well-formed file has there; empty otherwise, as below.
    std::string_view afterRow(const jpeg_decompress_struct& info);
    // The decoder read another scan's header: an early end before it was the encoder's.
    void scanHeaderRead() { marker_ = 0; }
    // At the end of the data: the reason when the last scan ended early, at the end marker (which
    // cannot be told from a cut) or at one after which no scan came.
    std::string_view atEnd() const;

private:
    // The marker the current scan met before its last row; 0 for none.
    int marker_ = 0;
};

}  // namespace pelmor::image
