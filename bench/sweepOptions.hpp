#pragma once

// What the corpus sweeps (jpegSweep, formatSweep) share: their command line, their clock and the
// fingerprint of a set of files.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/flagPairs.hpp"

namespace bench {

struct SweepOptions {
    std::size_t whole = 0;  // the whole files, by the flag the sweep names them with
    std::size_t damaged = 0;
    std::uint64_t seed = 1;
    std::size_t workers = 6;
    std::filesystem::path keep;
    std::filesystem::path list;
};

// "--<wholeFlag> N --damaged N --seed S --workers W --keep DIR --list FILE", from the defaults;
// anything else prints the usage and exits with 2.
inline SweepOptions parseSweep(int argc, char** argv, const std::string& program, const std::string& wholeFlag,
                               SweepOptions options) {
    const std::string usage =
        program + " [--" + wholeFlag + " N] [--damaged N] [--seed S] [--workers W] [--keep DIR] [--list FILE]";
    readFlagPairs(argc, argv, usage.c_str(), [&](const std::string& flag, const std::string& value) {
        if (flag == "--" + wholeFlag) options.whole = std::stoul(value);
        else if (flag == "--damaged") options.damaged = std::stoul(value);
        else if (flag == "--seed") options.seed = std::stoull(value);
        else if (flag == "--workers") options.workers = std::stoul(value);
        else if (flag == "--keep") options.keep = value;
        else if (flag == "--list") options.list = value;
        else return false;
        return true;
    });
    return options;
}

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// FNV-1a over every file's name and bytes: equal in every run of the same seed and count.
template <class Files> std::uint64_t fingerprint(const Files& files) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const auto& file : files) {
        for (const std::string* part : {&file.name, &file.bytes}) {
            for (const char byte : *part) hash = (hash ^ static_cast<unsigned char>(byte)) * 0x100000001b3ull;
        }
    }
    return hash;
}

}  // namespace bench
