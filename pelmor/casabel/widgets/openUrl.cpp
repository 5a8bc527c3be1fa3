#include "pelmor/casabel/widgets/openUrl.hpp"

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "casabel/process/process.hpp"
#include "trellin/common/logging.hpp"

namespace pelmor::casabel {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// What the opener may be given. The opener starts whatever handler the desktop has for a scheme or
// a file type, so only web addresses and files that exist pass; a file goes by its full path, which
// can never be read as an option of the opener.
std::optional<std::string> openable(const std::string& url) {
    for (std::string_view scheme : {"http://", "https://"})
        if (startsWithNoCase(url, scheme) && url.size() > scheme.size()) return url;
    if (url.empty() || url.find('\0') != std::string::npos) return std::nullopt;
    std::error_code ec;
    const std::filesystem::path path(url);
    if (!path.is_absolute() || !std::filesystem::exists(path, ec)) return std::nullopt;
    const auto resolved = std::filesystem::canonical(path, ec);
    if (ec) return std::nullopt;
    return resolved.string();
}

}  // namespace

void openURL(const std::string& url) {
    const auto target = openable(url);
    if (!target) {
        TRELLIN_LOG_WARNING << "openURL: refused to open " << url << ": not an http or https address or an existing file";
        return;
    }
    const std::vector<std::string> arguments{*target};
    if (const std::error_code ec = ::casabel::startDetached("explorer", arguments))
        TRELLIN_LOG_WARNING << "openURL: failed to open " << url << ": " << ec.message();
}

}  // namespace pelmor::casabel
