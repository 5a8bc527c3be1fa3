#pragma once

#include <filesystem>

#include "vistral/ui/dialog.hpp"

namespace pelmor::casabel {

// The modal "About Pelmor" box: logo, name, version with the build's revision, a line on what the
// program is, the copyright, a button that opens the bundled licence texts and "OK".
class AboutDialog : public vistral::ui::Dialog {
public:
    static constexpr int kWidth = 360;
    static constexpr int kHeight = 340;

    // Centred on the owner. An empty assets folder leaves out the logo and the licences button.
    AboutDialog(vistral::ui::Window* owner, std::filesystem::path assetsDir);
    ~AboutDialog() override;

private:
    void buildContent();

    std::filesystem::path assetsDir_;
};

}  // namespace pelmor::casabel
