// libheif's entries that the program takes over, reached through the dynamic linker: the
// definitions here, in the program, take the place of libheif's own for every caller of the
// process (libvips' HEIF module among them), and pass each call on to libheif's own. Only the
// contexts made during an engine's read (EngineHeifRead), and the picture handles taken from
// them, are guarded; every other call passes straight through.

#include "pelmor/image/damage/libheifEntries.hpp"

#include <csetjmp>
#include <csignal>

#include <libheif/heif.h>

#include <mutex>
#include <unordered_set>

#include "pelmor/image/libvips/libraryOwn.hpp"

namespace pelmor::image {
namespace {

struct ReadOnThread {
    bool active = false;
    bool tilesOnCaller = false;
};

// Plain data, so that the signal handler reads it without a thread-local initialiser.
thread_local ReadOnThread readOnThread;
thread_local sigjmp_buf* guardOnThread = nullptr;

struct sigaction beforeGuard {};

// An assertion raises SIGABRT on the thread that failed it: a guarded call there is left where it
// was entered. Any other abort ends the process as it would have without the guard.
void onAbort(int signal, siginfo_t* info, void* context) {
    if (sigjmp_buf* guard = guardOnThread) {
        siglongjmp(*guard, 1);
    }
    if ((beforeGuard.sa_flags & SA_SIGINFO) != 0 && beforeGuard.sa_sigaction != nullptr) {
        beforeGuard.sa_sigaction(signal, info, context);
        return;
    }
    if (beforeGuard.sa_handler == SIG_IGN) {
        return;
    }
    if (beforeGuard.sa_handler != SIG_DFL && beforeGuard.sa_handler != nullptr) {
        beforeGuard.sa_handler(signal);
        return;
    }
    // Delivered once the handler returns.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

// Installed by the first engine read, after whatever handler the program set at its start
// (the crash reporter's), which an abort outside a guard still reaches.
void installGuard() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_sigaction = onAbort;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(SIGABRT, &action, &beforeGuard);
    });
}

// The engine's contexts and the handles taken from them, while they live.
class Owned {
public:
    void add(const void* object) {
        const std::lock_guard lock(mutex_);
        objects_.insert(object);
    }
    void remove(const void* object) {
        const std::lock_guard lock(mutex_);
        objects_.erase(object);
    }
    bool holds(const void* object) const {
        const std::lock_guard lock(mutex_);
        return objects_.contains(object);
    }

private:
    mutable std::mutex mutex_;
    std::unordered_set<const void*> objects_;
};

Owned& contexts() {
    static Owned owned;
    return owned;
}

Owned& handles() {
    static Owned owned;
    return owned;
}

heif_error stopped() {
    return heif_error{heif_error_Invalid_input, heif_suberror_Unspecified, kLibheifStopped.data()};
}

heif_error passed() { return heif_error{heif_error_Ok, heif_suberror_Unspecified, "Success"}; }

// Runs the call with the thread guarded; false where libheif's assertion ended it. Nothing the
// call left behind is freed: libheif's objects of the call are lost, the process goes on.
template <typename Call> bool guarded(Call&& call) {
    sigjmp_buf guard;
    sigjmp_buf* const outer = guardOnThread;
    if (sigsetjmp(guard, 1) != 0) {
        guardOnThread = outer;
        return false;
    }
    guardOnThread = &guard;
    call();
    guardOnThread = outer;
    return true;
}

template <auto Entry> decltype(Entry) ownOf(const char* name) {
    static const auto own = libraryOwn<decltype(Entry)>(name);
    return own;
}

template <auto Entry> bool binds(const char* name) {
    return ::dlsym(RTLD_DEFAULT, name) == reinterpret_cast<void*>(Entry) && ownOf<Entry>(name) != nullptr;
}

void keepHandle(heif_context* context, const heif_error& error, heif_image_handle* const* handle) {
    if (error.code == heif_error_Ok && handle != nullptr && *handle != nullptr && contexts().holds(context)) {
        handles().add(*handle);
    }
}

}  // namespace

EngineHeifRead::EngineHeifRead(bool tilesOnCaller) {
    installGuard();
    readOnThread = {true, tilesOnCaller};
}

EngineHeifRead::~EngineHeifRead() { readOnThread = {}; }

bool libheifEntriesBind() {
    static const bool bind =
        binds<&heif_context_alloc>("heif_context_alloc") && binds<&heif_context_free>("heif_context_free") &&
        binds<&heif_context_read_from_reader>("heif_context_read_from_reader") &&
        binds<&heif_context_get_primary_image_handle>("heif_context_get_primary_image_handle") &&
        binds<&heif_context_get_image_handle>("heif_context_get_image_handle") &&
        binds<&heif_image_handle_release>("heif_image_handle_release") &&
        binds<&heif_decode_image>("heif_decode_image");
    return bind;
}

}  // namespace pelmor::image

namespace engine = pelmor::image;

extern "C" heif_context* heif_context_alloc() {
    const auto own = engine::ownOf<&heif_context_alloc>("heif_context_alloc");
    heif_context* context = own != nullptr ? own() : nullptr;
    if (context != nullptr && engine::readOnThread.active) {
        engine::contexts().add(context);
        if (engine::readOnThread.tilesOnCaller) {
            heif_context_set_max_decoding_threads(context, 0);
        }
    }
    return context;
}

extern "C" void heif_context_free(heif_context* context) {
    engine::contexts().remove(context);
    if (const auto own = engine::ownOf<&heif_context_free>("heif_context_free")) {
        own(context);
    }
}

extern "C" heif_error heif_context_read_from_reader(heif_context* context, const heif_reader* reader,
                                                    void* userdata, const heif_reading_options* options) {
    const auto own = engine::ownOf<&heif_context_read_from_reader>("heif_context_read_from_reader");
    if (!engine::contexts().holds(context)) {
        return own(context, reader, userdata, options);
    }
    heif_error error = engine::passed();
    return engine::guarded([&] { error = own(context, reader, userdata, options); }) ? error : engine::stopped();
}

extern "C" heif_error heif_context_get_primary_image_handle(heif_context* context, heif_image_handle** handle) {
    const auto own = engine::ownOf<&heif_context_get_primary_image_handle>("heif_context_get_primary_image_handle");
    if (!engine::contexts().holds(context)) {
        return own(context, handle);
    }
    heif_error error = engine::passed();
    if (!engine::guarded([&] { error = own(context, handle); })) {
        *handle = nullptr;
        return engine::stopped();
    }
    engine::keepHandle(context, error, handle);
    return error;
}

extern "C" heif_error heif_context_get_image_handle(heif_context* context, heif_item_id id,
                                                    heif_image_handle** handle) {
    const auto own = engine::ownOf<&heif_context_get_image_handle>("heif_context_get_image_handle");
    if (!engine::contexts().holds(context)) {
        return own(context, id, handle);
    }
    heif_error error = engine::passed();
    if (!engine::guarded([&] { error = own(context, id, handle); })) {
        *handle = nullptr;
        return engine::stopped();
    }
    engine::keepHandle(context, error, handle);
    return error;
}

extern "C" void heif_image_handle_release(const heif_image_handle* handle) {
    engine::handles().remove(handle);
    if (const auto own = engine::ownOf<&heif_image_handle_release>("heif_image_handle_release")) {
        own(handle);
    }
}

// libvips decodes on whichever of its threads first asks for a pixel.
extern "C" heif_error heif_decode_image(const heif_image_handle* handle, heif_image** image,
                                        heif_colorspace colorspace, heif_chroma chroma,
                                        const heif_decoding_options* options) {
    const auto own = engine::ownOf<&heif_decode_image>("heif_decode_image");
    if (!engine::handles().holds(handle)) {
        return own(handle, image, colorspace, chroma, options);
    }
    heif_error error = engine::passed();
    if (!engine::guarded([&] { error = own(handle, image, colorspace, chroma, options); })) {
        *image = nullptr;
        return engine::stopped();
    }
    return error;
}
