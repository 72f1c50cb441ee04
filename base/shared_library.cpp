/*
 * Wraps dlopen and dlsym so that a null result becomes an error text naming the caller's feature.
 */
#include "base/shared_library.h"

#include <dlfcn.h>

namespace base {

Result<void*> open_shared_library(const char* soname, const char* what) {
  void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    // Reading dlerror also clears it, so the one result is kept for both uses below.
    const char* text = dlerror();
    return err(std::string(what) + " isn't available: " + (text != nullptr ? text : soname));
  }
  return library;
}

Result<void*> shared_library_symbol(void* library, const char* name, const char* what) {
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) return err(std::string(what) + "'s libraries lack " + name);
  return symbol;
}

}  // namespace base
