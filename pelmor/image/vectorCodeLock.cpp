#include "pelmor/image/vectorCodeLock.hpp"

#include <dlfcn.h>

// libvips builds its vector paths at run time with orc, and each resize, convolution or
// morphology operation frees its programs when it is disposed. Orc (0.4.33) allocates code
// memory under its global lock but hands it back in orc_program_free without it, so a worker
// freeing while another frees or compiles corrupts orc's list of code chunks. libvips calls
// orc_program_free through the dynamic linker, so this definition in the program takes its
// place and frees under orc's own lock.
extern "C" {

struct _OrcProgram;
void orc_global_mutex_lock(void);
void orc_global_mutex_unlock(void);

void orc_program_free(struct _OrcProgram* program) {
    using Free = void (*)(struct _OrcProgram*);
    static const auto real = reinterpret_cast<Free>(::dlsym(RTLD_NEXT, "orc_program_free"));
    if (real == nullptr) {
        // Without orc's own function the program stays allocated: a leak, never a corruption.
        return;
    }
    orc_global_mutex_lock();
    real(program);
    orc_global_mutex_unlock();
}

}  // extern "C"

namespace pelmor::image {

bool vectorCodeFreedUnderLock() {
    // Only when the dynamic linker resolves libvips' calls to the definition above (a program
    // that does not export it keeps orc's), and orc's own is there to do the freeing.
    return ::dlsym(RTLD_DEFAULT, "orc_program_free") == reinterpret_cast<void*>(&orc_program_free) &&
           ::dlsym(RTLD_NEXT, "orc_program_free") != nullptr;
}

}  // namespace pelmor::image
