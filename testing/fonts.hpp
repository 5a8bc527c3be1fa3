#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// A font file of the assets folder beside the programs, or the Debian package's copy when the
// assets have not been built; empty when neither exists.
inline std::string assetFont(const std::string& name) {
#ifdef PELMOR_ASSETS_DIR
    if (auto path = std::filesystem::path(PELMOR_ASSETS_DIR) / name; std::filesystem::exists(path)) return path;
#endif
    const std::filesystem::path system =
        name == "Inter-Variable.ttf" ? "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf"
                                     : std::filesystem::path("/usr/share/fonts/truetype/jetbrains-mono") / name;
    return std::filesystem::exists(system) ? system.string() : std::string();
}

}  // namespace testsupport
