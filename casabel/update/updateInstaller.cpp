/*
 * Turns an install request into a command line and starts the updater program with it as a
 * detached process. The shared base builds the updater's arguments and asks the derived class's
 * command() what to run, so the choice of installer stays apart from the handover. The result of
 * install() tells only whether the updater was started, not how the installation went.
 */
#include "casabel/update/updateInstaller.hpp"

#include <string>
#include <vector>

#include "casabel/process/process.hpp"
#include "trellin/common/pathText.hpp"

namespace casabel::update {
namespace {

// Never runs the installer itself: the updater does, after this process has ended.
class DeferredInstaller : public IUpdateInstaller {
public:
    explicit DeferredInstaller(std::filesystem::path updaterPath) : updaterPath_(std::move(updaterPath)) {}

    std::error_code install(const InstallRequest& request) override {
        const InstallerCommand cmd = command(request);
        // Refused before anything starts, so the caller gets invalid_argument instead of an
        // updater with nothing to run.
        if (cmd.program.empty()) return std::make_error_code(std::errc::invalid_argument);
        std::vector<std::string> arguments{"--wait-pid", std::to_string(currentProcessId())};
        if (request.relaunchPath && !request.relaunchPath->empty()) {
            arguments.push_back("--relaunch");
            arguments.push_back(trellin::pathToUtf8(*request.relaunchPath));
        }
        // Separates the updater's own options from the installer's program and arguments.
        arguments.push_back("--");
        arguments.push_back(cmd.program);
        arguments.insert(arguments.end(), cmd.arguments.begin(), cmd.arguments.end());
        return startDetached(trellin::pathToUtf8(updaterPath_), arguments);
    }

private:
    std::filesystem::path updaterPath_;
};

class WindowsMsiInstaller : public DeferredInstaller {
public:
    using DeferredInstaller::DeferredInstaller;

    ArtifactKind preferredKind() const override { return ArtifactKind::Msi; }

    InstallerCommand command(const InstallRequest& request) const override {
        // A request left at the default Unknown counts as an MSI.
        const ArtifactKind kind = request.kind == ArtifactKind::Unknown ? ArtifactKind::Msi : request.kind;
        return installerCommand(kind, request.installerPath);
    }
};

}  // namespace

std::unique_ptr<IUpdateInstaller> makePlatformInstaller(std::filesystem::path updaterPath) {
    return std::make_unique<WindowsMsiInstaller>(std::move(updaterPath));
}

}  // namespace casabel::update
