#pragma once

#include "pelmor/image/action.hpp"

namespace pelmor::image {

// Base of the built-in actions: an action's meta is the one its class registers, so the
// catalogue and a created action can never disagree.
template <class Derived>
class BuiltinAction : public Action {
public:
    ActionMeta meta() override { return Derived::actionMeta(); }
};

}  // namespace pelmor::image
