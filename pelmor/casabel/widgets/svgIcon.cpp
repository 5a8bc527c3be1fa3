#include "pelmor/casabel/widgets/svgIcon.hpp"

#include <atomic>
#include <climits>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "trellin/common/logging.hpp"

namespace pelmor::casabel {

std::string recolourSvg(std::string_view text, std::uint32_t color) {
    static constexpr std::string_view word = "currentColor";
    const std::string hex = fmt::format("#{:02x}{:02x}{:02x}", (color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(word, from)) != std::string_view::npos; from = at + word.size()) {
        out.append(text, from, at - from);
        out += hex;
    }
    out.append(text, from);
    return out;
}

vistral::ui::Image loadSvgIcon(const std::filesystem::path& file, int width, int height, std::uint32_t color) {
    // Callers join the assets folder with a file name; an unknown folder leaves a bare name, which
    // must not pick up whatever lies in the current folder.
    if (file.is_relative()) {
        static std::atomic<bool> told{false};
        if (!told.exchange(true))
            TRELLIN_LOG_WARNING << "loadSvgIcon: no assets folder, icons are left out: " << file.string();
        return {};
    }
    if (width <= 0 || height <= 0 || width > INT_MAX / 2 || height > INT_MAX / 2) return {};
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::string text;
    // A read error (a folder opens but cannot be read, a failing disk) throws from the stream buffer.
    try {
        text.assign(std::istreambuf_iterator<char>(in), {});
    } catch (const std::ios_base::failure&) {
        return {};
    }
    const std::string coloured = recolourSvg(text, color);
    return vistral::ui::Image::fromSvgData(coloured.data(), coloured.size(), 2 * width, 2 * height);
}

}  // namespace pelmor::casabel
