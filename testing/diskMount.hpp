#pragma once

// Disks of a test's own, of a given file system, mounted in a mount namespace of the calling
// process's own, which a test makes in a child process (a process with threads cannot): what
// the child mounts goes with it. As root only; each says why it could not be made.
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/childProcess.hpp"

namespace testsupport {

// A mount namespace of the calling process's own, whose mounts reach no other process. False
// (with errno) when it could not be made: only root may.
inline bool ownMountNamespace() {
    return ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
           ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Runs a program to its end, its output caught in the folder; empty when it ended with 0,
// else what it said. A test's preloaded library is the test program's alone: a FUSE driver that
// stays behind as the disk's daemon runs without it (fusefat dies under one built with
// ThreadSanitizer).
inline std::string ranWell(const std::vector<std::string>& argv, const std::filesystem::path& folder) {
    const ChildOutcome outcome = runToEnd({.argv = argv, .environment = {"LD_PRELOAD"}}, folder, "mount-step");
    return outcome.exitCode == 0 ? std::string() : argv.front() + " failed: " + outcome.out + outcome.err;
}

// A disk image of the file system, made by its mkfs program and mounted at the folder through a
// loop device: by the kernel's own driver, or by a FUSE program (given with its options before
// the device), which the disk's end unmounts.
class DiskMount {
public:
    DiskMount(const std::filesystem::path& image, std::uintmax_t bytes, std::vector<std::string> mkfs,
              const std::filesystem::path& at, const std::string& kernelType,
              std::vector<std::string> fuseProgram = {})
        : at_(at), fuse_(!fuseProgram.empty()) {
        const std::filesystem::path folder = image.parent_path();
        std::filesystem::create_directories(at);
        std::filesystem::resize_file(writeFile(image, ""), bytes);
        mkfs.push_back(image.string());
        if ((why_ = ranWell(mkfs, folder)).empty() == false) return;
        if (!fuse_) {
            why_ = ranWell({"mount", "-t", kernelType, "-o", "loop", image.string(), at.string()}, folder);
            mounted_ = why_.empty();
            return;
        }
        const ChildOutcome loop = runToEnd({.argv = {"losetup", "-f", "--show", image.string()}}, folder, "losetup");
        if (loop.exitCode != 0) {
            why_ = "losetup failed: " + loop.err;
            return;
        }
        device_ = loop.out.substr(0, loop.out.find('\n'));
        fuseProgram.push_back(device_);
        fuseProgram.push_back(at.string());
        why_ = ranWell(fuseProgram, folder);
        mounted_ = why_.empty();
    }
    ~DiskMount() {
        if (mounted_) runToEnd({.argv = {"umount", at_.string()}}, at_.parent_path(), "umount");
        if (!device_.empty()) runToEnd({.argv = {"losetup", "-d", device_}}, at_.parent_path(), "losetup-d");
    }
    DiskMount(const DiskMount&) = delete;
    DiskMount& operator=(const DiskMount&) = delete;

    // Empty once mounted.
    const std::string& why() const { return why_; }

private:
    std::filesystem::path at_;
    bool fuse_ = false;
    bool mounted_ = false;
    std::string device_;
    std::string why_;
};

}  // namespace testsupport
