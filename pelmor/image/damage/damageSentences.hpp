#pragma once

#include <string_view>

// The sentences that tell a user what is wrong with a damaged file, whichever decoder or check
// found it: each is written here once, so that one kind of damage reads the same in every format.
namespace pelmor::image::sentences {

inline constexpr std::string_view kEndsEarly = "The file ends before the picture does";
inline constexpr std::string_view kUnreadable = "The picture data is damaged: part of it cannot be read";
inline constexpr std::string_view kMissing = "The picture data is damaged: part of it is missing";
inline constexpr std::string_view kTooMuch = "The picture data is damaged: it holds more data than its picture takes";
inline constexpr std::string_view kMoreThanHeader =
    "The file is damaged: its picture data holds more than its header says";
inline constexpr std::string_view kOtherSize = "The picture data is damaged: it gives a size other than the picture's";
inline constexpr std::string_view kPartsNotHeld =
    "The file is damaged: its picture is made of parts the file does not hold";
inline constexpr std::string_view kHeader = "The file is damaged: its header is broken";
inline constexpr std::string_view kDecoderStopped = "The file is damaged: its decoder stopped on a part it cannot read";
inline constexpr std::string_view kTooManyParts = "The picture is made of too many parts to decode";
inline constexpr std::string_view kUnsupportedHeif = "This kind of HEIF picture is not supported";
inline constexpr std::string_view kPalette = "The file is damaged: its colour palette is broken";
inline constexpr std::string_view kChecksum = "The file is damaged: part of it does not match its checksum";
inline constexpr std::string_view kDataCheck = "The file is damaged: its picture data fails its check";
inline constexpr std::string_view kTransparencyCheck = "The file is damaged: its transparency fails its check";
inline constexpr std::string_view kProfileCheck = "The file is damaged: its colour profile fails its check";
inline constexpr std::string_view kExifCheck = "The file is damaged: its EXIF data fails its check";
inline constexpr std::string_view kExifBroken = "The file is damaged: its EXIF data is broken";
inline constexpr std::string_view kNoPicture = "The file holds no picture";
inline constexpr std::string_view kTooLarge = "The file is damaged, or its picture is too large to read";
inline constexpr std::string_view kDamaged = "The file is damaged or ends early";
// A file that no loader of the formats the engine reads is for.
inline constexpr std::string_view kNotRead = "Pelmor does not read files of this kind";

}  // namespace pelmor::image::sentences
