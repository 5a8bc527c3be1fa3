#include "casabel/update/sodium.hpp"

#include <sodium.h>

namespace casabel::update {

bool ensureSodium() {
    static const bool ready = sodium_init() >= 0;  // thread-safe one-time initialisation
    return ready;
}

}  // namespace casabel::update
