#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "pelmor/image/action.hpp"
#include "pelmor/image/params.hpp"

namespace pelmor::image {

using ActionFactory = std::function<std::expected<std::unique_ptr<Action>, std::error_code>(const ParamMap&)>;
// A factory that says, in `reason`, why it failed beyond its error's message: which file it
// could not read, and why.
using ExplainingFactory =
    std::function<std::expected<std::unique_ptr<Action>, std::error_code>(const ParamMap&, std::string& reason)>;

struct RegistryEntry {
    ActionMeta meta;
    ExplainingFactory factory;
};

using ActionRegistry = std::vector<RegistryEntry>;

// The process-wide registry, in registration order. Filled at start-up on the starting thread,
// read-only afterwards, hence no lock.
ActionRegistry& actionRegistry();

// Appends, or replaces in place an entry of the same name.
void registerAction(ActionMeta meta, ActionFactory factory);
void registerAction(ActionMeta meta, ExplainingFactory factory);

// The entry named exactly so (letter case counts), or actionRegistry().end().
ActionRegistry::iterator findAction(std::string_view name);

std::vector<ActionMeta> listActions();

// UnknownAction, the first validation error, or the factory's result.
std::expected<std::unique_ptr<Action>, std::error_code> createAction(std::string_view name, const ParamMap& params);
// With the factory's reason of a failure in `reason`, empty where the error's message says all.
std::expected<std::unique_ptr<Action>, std::error_code> createAction(std::string_view name, const ParamMap& params,
                                                                     std::string& reason);

}  // namespace pelmor::image
