// ThreadSanitizer sees the locks of the C library, not GLib's, which wait on futexes of their
// own: what libvips does under its locks and semaphores (its shared error text, the hand-over of
// work to its threads) would read as races. Linked into the tests of a ThreadSanitizer build, the
// definitions here take the place of GLib's for libvips and the program, as the program's own of
// libvips' do (see vipsReportingEntries.cpp): each passes on to GLib's and tells the sanitizer
// what the lock orders. GLib's calls to itself stay its own.

#include <glib.h>

// Functions of their own beside the macros that stand for them in the header.
#undef g_once_init_enter
#undef g_once_init_leave

#include "pelmor/image/libvips/libraryOwn.hpp"

extern "C" {
void __tsan_acquire(void* address);
void __tsan_release(void* address);
}

// GLib's own definition, looked up once at each place that names it.
#define GLIB_OWN(type, name)                                                                  \
    ([] {                                                                                     \
        static const auto own = pelmor::image::libraryOwn<type>(name);                        \
        return own;                                                                           \
    }())

extern "C" {

void g_mutex_lock(GMutex* mutex) {
    GLIB_OWN(void (*)(GMutex*), "g_mutex_lock")(mutex);
    __tsan_acquire(mutex);
}

gboolean g_mutex_trylock(GMutex* mutex) {
    const gboolean locked = GLIB_OWN(gboolean (*)(GMutex*), "g_mutex_trylock")(mutex);
    if (locked) {
        __tsan_acquire(mutex);
    }
    return locked;
}

void g_mutex_unlock(GMutex* mutex) {
    __tsan_release(mutex);
    GLIB_OWN(void (*)(GMutex*), "g_mutex_unlock")(mutex);
}

void g_rec_mutex_lock(GRecMutex* mutex) {
    GLIB_OWN(void (*)(GRecMutex*), "g_rec_mutex_lock")(mutex);
    __tsan_acquire(mutex);
}

gboolean g_rec_mutex_trylock(GRecMutex* mutex) {
    const gboolean locked = GLIB_OWN(gboolean (*)(GRecMutex*), "g_rec_mutex_trylock")(mutex);
    if (locked) {
        __tsan_acquire(mutex);
    }
    return locked;
}

void g_rec_mutex_unlock(GRecMutex* mutex) {
    __tsan_release(mutex);
    GLIB_OWN(void (*)(GRecMutex*), "g_rec_mutex_unlock")(mutex);
}

// A wait lets the mutex go and takes it again.
void g_cond_wait(GCond* cond, GMutex* mutex) {
    __tsan_release(mutex);
    GLIB_OWN(void (*)(GCond*, GMutex*), "g_cond_wait")(cond, mutex);
    __tsan_acquire(mutex);
}

gboolean g_cond_wait_until(GCond* cond, GMutex* mutex, gint64 endTime) {
    __tsan_release(mutex);
    const gboolean signalled = GLIB_OWN(gboolean (*)(GCond*, GMutex*, gint64), "g_cond_wait_until")(cond, mutex, endTime);
    __tsan_acquire(mutex);
    return signalled;
}

// What is made before a once-only initialisation ends is seen by whoever finds it done.
gboolean g_once_init_enter(volatile void* location) {
    const gboolean first = GLIB_OWN(gboolean (*)(volatile void*), "g_once_init_enter")(location);
    if (!first) {
        __tsan_acquire(const_cast<void*>(location));
    }
    return first;
}

void g_once_init_leave(volatile void* location, gsize result) {
    __tsan_release(const_cast<void*>(location));
    GLIB_OWN(void (*)(volatile void*, gsize), "g_once_init_leave")(location, result);
}

// The last reference let go sees every use made under the others.
gboolean g_atomic_ref_count_dec(gatomicrefcount* count) {
    __tsan_release(count);
    const gboolean last = GLIB_OWN(gboolean (*)(gatomicrefcount*), "g_atomic_ref_count_dec")(count);
    if (last) {
        __tsan_acquire(count);
    }
    return last;
}

}  // extern "C"
