#pragma once

#include <functional>
#include <string>

#include "casabel/update/updatePrompt.hpp"

namespace vistral::ui {
class Window;
}

namespace casabel {

// Offers updates and reports their failures with modal message boxes over the main window.
class UpdatePrompt : public update::IUpdatePrompt {
public:
    UpdatePrompt(vistral::ui::Window* parent, std::string productName);

    void promptAvailable(const update::AppcastEntry& entry, bool mandatory,
                         std::function<void(update::UpdateChoice)> onChoice) override;
    void showProgress(const update::DownloadProgress& progress) override;
    void showError(const std::string& message) override;
    void showUpToDate() override;

private:
    vistral::ui::Window* parent;
    std::string productName;
};

}  // namespace casabel
