#pragma once

#include <string>

namespace pelmor::image {

// A HEIF picture may be derived from others of the file's items: a grid from its tiles, an
// identity from its source, an overlay from its layers, each named in the file's references
// ("dimg"). libheif asserts, ending the whole process, where such a derived picture names an item
// that is no picture (one without item info, or one of metadata). The file's items and references
// are read here before libheif sees the file. Empty where every item a derived picture names is a
// picture of the file, or the file holds no such boxes; otherwise what the first that is not
// names, for the reader's failure. Reads from the start of the file, leaving its offset as it is.
std::string heifDerivationFault(int descriptor);

}  // namespace pelmor::image
