#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "casabel/update/appcast.hpp"
#include "casabel/update/httpClient.hpp"

namespace casabel::update {

enum class UpdateChoice : std::int32_t { InstallNow = 0, InstallOnQuit = 1, SkipVersion = 2, Later = 3 };

// The update controller's only way to talk to the user; called on the UI thread only.
class IUpdatePrompt {
public:
    virtual ~IUpdatePrompt() = default;
    // `onChoice` may be called before this returns or later.
    virtual void promptAvailable(const AppcastEntry& entry, bool mandatory,
                                 std::function<void(UpdateChoice)> onChoice) = 0;
    virtual void showProgress(const DownloadProgress& progress) = 0;
    virtual void showError(const std::string& message) = 0;
    virtual void showUpToDate() = 0;
};

}  // namespace casabel::update
