/*
 * Keeps the named image actions in one function-local static vector and turns a name with
 * parameters into a ready action. Registration and creation share the same linear search by name,
 * which is how registering keeps names unique. Creation checks the parameters against the entry's
 * meta before its factory runs.
 */
#include "pelmor/image/actionRegistry.hpp"

#include <algorithm>

#include "pelmor/image/imageError.hpp"
#include "pelmor/image/validation.hpp"

namespace pelmor::image {

ActionRegistry& actionRegistry() {
    static ActionRegistry registry;
    return registry;
}

ActionRegistry::iterator findAction(std::string_view name) {
    auto& registry = actionRegistry();
    return std::find_if(registry.begin(), registry.end(),
                        [name](const RegistryEntry& entry) { return entry.meta.name == name; });
}

void registerAction(ActionMeta meta, ActionFactory factory) {
    // Wrapped so that the registry holds one factory type; the wrapper ignores the reason and
    // leaves the caller's string as it was.
    registerAction(std::move(meta), ExplainingFactory([factory = std::move(factory)](const ParamMap& params, std::string&) {
                       return factory(params);
                   }));
}

void registerAction(ActionMeta meta, ExplainingFactory factory) {
    const auto entry = findAction(meta.name);
    if (entry == actionRegistry().end()) {
        // Growing the vector can invalidate iterators and references to entries obtained earlier.
        actionRegistry().push_back(RegistryEntry{std::move(meta), std::move(factory)});
        return;
    }
    // Overwriting in place keeps the entry's position, and so the order listActions returns.
    entry->meta = std::move(meta);
    entry->factory = std::move(factory);
}

std::vector<ActionMeta> listActions() {
    std::vector<ActionMeta> metas;
    metas.reserve(actionRegistry().size());
    for (const auto& entry : actionRegistry()) {
        metas.push_back(entry.meta);
    }
    return metas;
}

std::expected<std::unique_ptr<Action>, std::error_code> createAction(std::string_view name, const ParamMap& params) {
    std::string reason;
    return createAction(name, params, reason);
}

std::expected<std::unique_ptr<Action>, std::error_code> createAction(std::string_view name, const ParamMap& params,
                                                                     std::string& reason) {
    const auto entry = findAction(name);
    if (entry == actionRegistry().end()) {
        return std::unexpected(make_error_code(ErrorCode::UnknownAction));
    }
    // Neither this failure nor an unknown name writes to `reason`; only the factory is handed it.
    if (const auto error = validateParams(entry->meta, params)) {
        return std::unexpected(error);
    }
    return entry->factory(params, reason);
}

}  // namespace pelmor::image
