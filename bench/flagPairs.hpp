#pragma once

// The "--flag value" pairs of a bench program's command line.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

// Hands each pair to `take`, which returns whether it knows the flag; at one it does not, prints
// the usage and exits.
template <class Take>
void readFlagPairs(int argc, char** argv, const char* usage, Take take) {
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!take(std::string(argv[i]), std::string(argv[i + 1]))) {
            std::fprintf(stderr, "usage: %s\n", usage);
            std::exit(2);
        }
    }
}

}  // namespace bench
