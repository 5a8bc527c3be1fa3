/*
 * Builds the text of the update offer, cutting long release notes at a character boundary.
 */
#include "casabel/updateMessage.hpp"

namespace casabel {

namespace {
constexpr std::size_t kNotesLimit = 600;
}

std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // text[cut] is the first byte left out, in range because the text is longer than maxBytes.
    // With "aé" (3 bytes) and a limit of 2, it is a continuation byte, so cut drops to 1 and "a"
    // remains.
    std::size_t cut = maxBytes;
    // A continuation byte at the cut means the character before it would be split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

std::string updateAvailableMessage(const std::string& productName, const update::AppcastEntry& entry) {
    std::string message = productName + " " + entry.version.toString() + " is available.\n\n";
    if (!entry.releaseNotes.empty()) {
        if (entry.releaseNotes.size() > kNotesLimit) {
            message += utf8Prefix(entry.releaseNotes, kNotesLimit);
            message += "\u2026";
        } else {
            message += entry.releaseNotes;
        }
        message += "\n\n";
    }
    // These meanings must match how UpdatePrompt::promptAvailable maps the answers.
    message += "Yes \u2014 install now (" + productName + " will restart)\nNo \u2014 install when you quit " +
               productName + "\nCancel \u2014 remind me later";
    return message;
}

}  // namespace casabel
