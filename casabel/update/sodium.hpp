#pragma once

namespace casabel::update {

// Initialises libsodium once per process; every call returns whether that succeeded.
bool ensureSodium();

}  // namespace casabel::update
