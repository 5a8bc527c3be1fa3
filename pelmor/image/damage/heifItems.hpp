#pragma once

#include <string>

namespace pelmor::image {

// A HEIF picture may be derived from others of the file's items: a grid from its tiles, an
// identity from its source, an overlay from its layers, each named in the file's references
// ("dimg"), and each picture may have its transparency in an item of its own ("auxl"). libheif
// asserts, ending the whole process, where an identity or overlay it decodes names an item that
// it holds no picture of: one missing from the item info, one of metadata, or one coded in a
// form it has no decoder for. The file's items and references are read here before libheif sees
// the file, following what libheif decodes of the primary picture.
struct HeifDerivation {
    // Empty where every item the primary picture is made of is one libheif decodes, or the file
    // holds no such boxes; otherwise what the first that is not is, for the reader's failure.
    std::string fault;
    // A grid reached is made of derived pictures, which libheif would decode on threads of its own.
    bool derivedTiles = false;
};

// Reads from the start of the file, leaving its offset as it is.
HeifDerivation heifDerivationOf(int descriptor);

}  // namespace pelmor::image
