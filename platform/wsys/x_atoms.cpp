#include "platform/wsys/x_atoms.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <type_traits>

namespace wsys {

static_assert(std::is_same_v<Atom, unsigned long>);

void intern_atoms(_XDisplay* display, std::span<const char* const> names,
                  std::span<unsigned long> atoms) {
  std::ranges::fill(atoms, 0);
  // Xlib takes the names as writable pointers but only reads them.
  (void)XInternAtoms(display, const_cast<char**>(names.data()), static_cast<int>(names.size()),
                     False, atoms.data());
}

}  // namespace wsys
