#pragma once

// The loop's own atoms are interned a table at a time: one round trip to
// the server for the whole table, where one a name would each wait for it.

#include <span>

struct _XDisplay;

namespace wsys {

// Fills `atoms` with the atoms of `names`, in their order; 0 where the
// server made none. Both spans are as long.
void intern_atoms(_XDisplay* display, std::span<const char* const> names,
                  std::span<unsigned long> atoms);

}  // namespace wsys
