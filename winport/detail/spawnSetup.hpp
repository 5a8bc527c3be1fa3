#pragma once
// The attributes and file actions of one posix_spawn call, released together. Internal to the stand-in.
#include <signal.h>
#include <spawn.h>

namespace winport::detail {

class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // The child starts with no signal blocked and every signal at its default action, whatever this
    // process set up for itself. Returns the attribute flags that ask for that.
    short cleanSignals() {
        sigset_t mask;
        sigemptyset(&mask);
        posix_spawnattr_setsigmask(&attributes, &mask);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int s = 1; s < 32; ++s)
            if (s != SIGKILL && s != SIGSTOP) sigaddset(&defaults, s);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        return POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    }

    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
};

}  // namespace winport::detail
