#pragma once

namespace pelmor::image {

// Fills the action registry with the 26 built-in actions in catalogue order. Called once at
// start-up, before other threads exist; calling it again replaces each entry by an equal one.
void registerBuiltinActions();

}  // namespace pelmor::image
