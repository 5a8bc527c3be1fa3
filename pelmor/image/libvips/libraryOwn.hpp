#pragma once

#include <dlfcn.h>

namespace pelmor::image {

// A library's own definition of a function that the program defines too, to
// take its place: the next one the dynamic linker finds after the program's.
template <typename Function> Function libraryOwn(const char *name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// The same of a library whose Debian build versions its interface (libjpeg,
// libpng, libtiff); a build without versions has the plain name.
template <typename Function>
Function versionedOwn(const char *name, const char *version) {
  void *found = ::dlvsym(RTLD_NEXT, name, version);
  return reinterpret_cast<Function>(
      found != nullptr ? found : ::dlsym(RTLD_NEXT, name));
}

template <typename Function> Function libjpegOwn(const char *name) {
  return versionedOwn<Function>(name, "LIBJPEG_6.2");
}

// libjpeg's own definition of the entry that the program's `Entry` takes the
// place of, of the type its header declares, looked up once.
template <auto Entry> decltype(Entry) libjpegOwnOf(const char *name) {
  static const auto own = libjpegOwn<decltype(Entry)>(name);
  return own;
}

} // namespace pelmor::image
