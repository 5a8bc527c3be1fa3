#pragma once

// The controls of the shim that the CTest entries of these tests preload (systemCallShim.cpp),
// found by name in the running process: a test without the shim says so instead of passing.

#include <dlfcn.h>

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

namespace pelmor::image::test {

class SystemCallShim {
public:
    SystemCallShim()
        : reset_(find<void()>("pelmorShimReset")),
          failFsync_(find<void(int, int)>("pelmorShimFailFsync")),
          failFlock_(find<void(int)>("pelmorShimFailFlock")),
          refuseUnnamed_(find<void(int)>("pelmorShimRefuseUnnamedFiles")),
          refuseLinks_(find<void(int)>("pelmorShimRefuseLinks")),
          failWrite_(find<void(const char*, std::size_t, long, int)>("pelmorShimFailWrite")),
          writes_(find<long()>("pelmorShimWrites")),
          killAtWrite_(find<void(const char*, long)>("pelmorShimKillAtWrite")),
          slowFsync_(find<void(int)>("pelmorShimSlowFileFsync")),
          swapBeforeMove_(find<void(const char*)>("pelmorShimSwapBeforeMove")),
          foldLetterCase_(find<void(const char*)>("pelmorShimFoldLetterCase")),
          holdClaim_(find<void(int)>("pelmorShimHoldClaim")),
          removeBeforeFlush_(find<void(const char*)>("pelmorShimRemoveBeforeFlush")),
          callBeforeFlush_(find<void(void (*)(void*), void*)>("pelmorShimCallBeforeFlush")),
          killAtClaimMove_(find<void()>("pelmorShimKillAtClaimMove")),
          killAtClaim_(find<void()>("pelmorShimKillAtClaim")),
          killAfterClaim_(find<void()>("pelmorShimKillAfterClaim")),
          removeBeforeOpen_(find<void(const char*)>("pelmorShimRemoveBeforeOpen")),
          refuseNameCharacters_(find<void(const char*, int)>("pelmorShimRefuseNameCharacters")),
          note_(find<void(const char*)>("pelmorShimNote")),
          log_(find<std::size_t(char*, std::size_t)>("pelmorShimLog")) {
        if (loaded()) reset_();
    }
    ~SystemCallShim() {
        if (loaded()) reset_();
    }
    SystemCallShim(const SystemCallShim&) = delete;
    SystemCallShim& operator=(const SystemCallShim&) = delete;

    // Every control back to none, and the log emptied.
    void reset() { reset_(); }

    bool loaded() const {
        return reset_ && failFsync_ && failFlock_ && refuseUnnamed_ && refuseLinks_ && failWrite_ && writes_ && killAtWrite_ &&
               slowFsync_ && swapBeforeMove_ && foldLetterCase_ && holdClaim_ && removeBeforeFlush_ &&
               callBeforeFlush_ && killAtClaimMove_ && killAtClaim_ && killAfterClaim_ && removeBeforeOpen_ && refuseNameCharacters_ &&
               note_ && log_;
    }

    // fsync of a regular file, and of a folder, fails with the error from now on (0: neither).
    void failFsync(int fileError, int folderError) { failFsync_(fileError, folderError); }
    void failFlock(int error) { failFlock_(error); }
    // A file system without unnamed files: opening one fails with EOPNOTSUPP.
    void refuseUnnamedFiles(bool refuse) { refuseUnnamed_(refuse ? 1 : 0); }
    // A file system without hard links or RENAME_NOREPLACE, as FUSE mounts of removable disks
    // are: linkat fails with EPERM, renameat2 that must not replace with EINVAL.
    void refuseLinks(bool refuse) { refuseLinks_(refuse ? 1 : 0); }
    // From now on the writes to regular files in the folder (a full path) are counted, each writes
    // at most `piece` bytes (0: all it is given), and the one of this number (from 1; 0: none)
    // fails with the error, once.
    void failWrite(const std::string& folder, std::size_t piece, long number, int error) {
        failWrite_(folder.c_str(), piece, number, error);
    }
    // The writes counted since failWrite.
    long writes() const { return writes_(); }
    // The process is killed (SIGKILL) at that write to a file in the folder, in the middle of
    // what it writes.
    void killAtWrite(const std::string& folder, long number) { killAtWrite_(folder.c_str(), number); }
    // A slow disk: the flush of a file that has a name lasts until the file has lost that name,
    // at most the time given (0: flushes as fast as the disk).
    void slowFileFsync(int milliseconds) { slowFsync_(milliseconds); }
    // Just before the next move of a temporary, the link (a full path) is renamed over it, once.
    void swapBeforeMove(const std::string& link) { swapBeforeMove_(link.c_str()); }
    // The folder (as it resolves) and those below it find their names whatever their letter
    // case, as FAT and exFAT do: a name that differs from an entry's in letter case alone leads
    // to that entry.
    void foldLetterCase(const std::string& folder) { foldLetterCase_(folder.c_str()); }
    // The next claim of a name made by an exclusive creation in the folding folder is held: the
    // move over it by the thread that made it waits until another thread moved a file onto that
    // name, at most the time given (a slow disk, between the steps of a move).
    void holdClaim(int milliseconds) { holdClaim_(milliseconds); }
    // Just before the next flush of a file, the folder (a full path) is removed with all it
    // holds, once.
    void removeBeforeFlush(const std::string& folder) { removeBeforeFlush_(folder.c_str()); }
    // Just before the next flush of a file, on the thread that flushes, call(with) once.
    void callBeforeFlush(void (*call)(void*), void* with) { callBeforeFlush_(call, with); }
    // The process is killed (SIGKILL) just before its next move of a temporary onto a claim of the
    // name: between the claim and the move over it.
    void killAtClaimMove() { killAtClaimMove_(); }
    // The process is killed (SIGKILL) just before its next exclusive creation of a name that is no
    // temporary's: between the record of a claim of the name and the claim.
    void killAtClaim() { killAtClaim_(); }
    // The process is killed (SIGKILL) just after its next exclusive creation of a name that is no
    // temporary's: between the claim of the name and the claim's words written into it.
    void killAfterClaim() { killAfterClaim_(); }
    // The next folder opened by a path that begins with the prefix is removed with all it holds
    // just before, once, as another start's sweep may.
    void removeBeforeOpen(const std::string& prefix) { removeBeforeOpen_(prefix.c_str()); }
    // A name (its last element) holding any of the characters is refused with the error where it
    // would be made (a file created, a move or a link onto it), as a disk's file system refuses
    // the names it cannot store: exFAT through FUSE with ENOENT, FAT with EPERM, NTFS with
    // windows_names with EINVAL. Empty: every name is made.
    void refuseNameCharacters(const std::string& characters, int error) {
        refuseNameCharacters_(characters.c_str(), error);
    }
    // A line of the test's own in the log, among the calls.
    void note(const std::string& line) { note_(line.c_str()); }

    // "fsync #INODE PATH", "fsync-folder PATH", "rename FROM TO", "link FROM TO" (the names as
    // the call gave them), "swapped NAME", "failed write N", "removed FOLDER" and the notes, in the order they happened.
    std::vector<std::string> log() const {
        std::string text(log_(nullptr, 0) + 1, '\0');
        text.resize(std::min(log_(text.data(), text.size()), text.size() - 1));
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    template <class Function>
    static Function* find(const char* name) {
        return reinterpret_cast<Function*>(::dlsym(RTLD_DEFAULT, name));
    }

    void (*reset_)();
    void (*failFsync_)(int, int);
    void (*failFlock_)(int);
    void (*refuseUnnamed_)(int);
    void (*refuseLinks_)(int);
    void (*failWrite_)(const char*, std::size_t, long, int);
    long (*writes_)();
    void (*killAtWrite_)(const char*, long);
    void (*slowFsync_)(int);
    void (*swapBeforeMove_)(const char*);
    void (*foldLetterCase_)(const char*);
    void (*holdClaim_)(int);
    void (*removeBeforeFlush_)(const char*);
    void (*callBeforeFlush_)(void (*)(void*), void*);
    void (*killAtClaimMove_)();
    void (*killAtClaim_)();
    void (*killAfterClaim_)();
    void (*removeBeforeOpen_)(const char*);
    void (*refuseNameCharacters_)(const char*, int);
    void (*note_)(const char*);
    std::size_t (*log_)(char*, std::size_t);
};

}  // namespace pelmor::image::test
