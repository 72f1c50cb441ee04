#pragma once

// A system library opened when it is first used rather than at the
// program's start, and its calls bound by name: a library that brings
// dozens of others would otherwise be mapped and relocated before every
// first window, although most runs never call it.

#include <cstring>
#include <string>

#include "base/result.h"

namespace base {

// Opens the library by its file name (its soname), with what it needs; it
// stays open for the process. The failure names `what`.
[[nodiscard]] Result<void*> open_shared_library(const char* soname, const char* what);

// The address of the call `name` in the library or in one it needs.
[[nodiscard]] Result<void*> shared_library_symbol(void* library, const char* name,
                                                  const char* what);

// Binds `slot`, a pointer of the call's own type, to the call `name`.
template <class Call>
[[nodiscard]] Result<void> bind_call(void* library, const char* name, const char* what,
                                     Call& slot) {
  void* symbol = TRY(shared_library_symbol(library, name, what));
  static_assert(sizeof slot == sizeof symbol);
  std::memcpy(&slot, &symbol, sizeof slot);
  return {};
}

}  // namespace base
