#include "pelmor/image/libvips/vectorCodeLock.hpp"

#include <dlfcn.h>
#include <mutex>

#include <orc/orc.h>

#include "pelmor/image/libvips/libraryOwn.hpp"

// libvips builds the vector paths of its resize, convolution and morphology operations at run
// time with orc, and frees them when an operation is disposed. Orc (0.4.33) keeps the code of
// every program in shared chunks of executable memory: a compile picks a free chunk under orc's
// lock but splits and claims it only after letting go, and a free hands its chunk back and merges
// it with free neighbours without any lock. libvips compiles one program at a time, but frees on
// whichever worker drops an operation, so a free beside a compile can merge away the chunk the
// compile is claiming and two programs end up sharing code memory. The definitions below, in the
// program, take the place of orc's for libvips, which reaches both through the dynamic linker
// (orc's own inner calls are bound within orc and never come here), and run every compile and
// free of a program under one lock.

namespace {

std::mutex& codeLock() {
    static std::mutex lock;
    return lock;
}


using Compile = OrcCompileResult (*)(OrcProgram*);
using Free = void (*)(OrcProgram*);

Compile orcCompile() {
    static const auto own = pelmor::image::libraryOwn<Compile>("orc_program_compile");
    return own;
}

Free orcFree() {
    static const auto own = pelmor::image::libraryOwn<Free>("orc_program_free");
    return own;
}

}  // namespace

extern "C" {

OrcCompileResult orc_program_compile(OrcProgram* program) {
    const Compile own = orcCompile();
    if (own == nullptr) {
        // libvips then takes its plain C path.
        return ORC_COMPILE_RESULT_UNKNOWN_COMPILE;
    }
    const std::lock_guard hold(codeLock());
    return own(program);
}

void orc_program_free(OrcProgram* program) {
    const Free own = orcFree();
    if (own == nullptr) {
        // Nothing was compiled either (see above): a leak of the program, never a corruption.
        return;
    }
    const std::lock_guard hold(codeLock());
    own(program);
}

}  // extern "C"

namespace pelmor::image {

bool vectorCodeLocked() {
    // Only when the dynamic linker hands libvips these definitions (a program that does not
    // export them keeps orc's own) and orc's are there behind them.
    return ::dlsym(RTLD_DEFAULT, "orc_program_compile") == reinterpret_cast<void*>(&orc_program_compile) &&
           ::dlsym(RTLD_DEFAULT, "orc_program_free") == reinterpret_cast<void*>(&orc_program_free) &&
           orcCompile() != nullptr && orcFree() != nullptr;
}

}  // namespace pelmor::image
