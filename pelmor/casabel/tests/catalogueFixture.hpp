#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "pelmor/image/actionRegistry.hpp"
#include "pelmor/image/actions/builtinActions.hpp"
#include "pelmor/image/imageIo.hpp"
#include "pelmor/image/params.hpp"

namespace pelmor::casabel::test {

// The action registry is process-wide: while this lives it holds the built-in actions (and what
// the test adds), and the registry of before comes back afterwards.
class BuiltinCatalogue {
public:
    BuiltinCatalogue() {
        pelmor::image::ensureVipsStarted();
        saved_ = std::move(pelmor::image::actionRegistry());
        pelmor::image::actionRegistry().clear();
        pelmor::image::registerBuiltinActions();
    }
    ~BuiltinCatalogue() { pelmor::image::actionRegistry() = std::move(saved_); }
    BuiltinCatalogue(const BuiltinCatalogue&) = delete;
    BuiltinCatalogue& operator=(const BuiltinCatalogue&) = delete;

private:
    pelmor::image::ActionRegistry saved_;
};

// An integer parameter from 0 to 100.
inline pelmor::image::ParamMeta intParam(std::string name, std::int32_t defaultValue) {
    pelmor::image::ParamMeta param;
    param.name = std::move(name);
    param.defaultValue = defaultValue;
    param.constraint = pelmor::image::IntRange{0, 100, std::nullopt};
    return param;
}

}  // namespace pelmor::casabel::test
