#pragma once

#include <stdlib.h>

#include <string>
#include <vector>

#include "pelmor/image/actions/builtinActions.hpp"
#include "testing/tempDir.hpp"

namespace pelmor::casabel::test {

// The command line of a plain start, in the C form the application copies.
struct ProgramArguments {
    std::string program = "/opt/pelmor/pelmor";
    std::vector<char*> pointers{program.data(), nullptr};
    int count() const { return 1; }
    char** data() { return pointers.data(); }
};

// A fresh application-data folder for the application objects made while it lives, and the
// engine's actions known, as the process entry makes them known.
class FreshAppData {
public:
    explicit FreshAppData(const std::string& prefix) : home_(prefix) {
        ::setenv("APPDATA", home_.path().c_str(), 1);
        pelmor::image::registerBuiltinActions();
    }
    ~FreshAppData() { ::unsetenv("APPDATA"); }
    FreshAppData(const FreshAppData&) = delete;
    FreshAppData& operator=(const FreshAppData&) = delete;

    const std::filesystem::path& path() const { return home_.path(); }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return home_ / relative; }

private:
    testsupport::TempDir home_;
};

}  // namespace pelmor::casabel::test
