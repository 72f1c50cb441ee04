#pragma once

#include <map>
#include <string>

#include "tarn/el/semantics.h"

namespace tarn {

// The states of active text fields that a commit built but did not mount,
// by element path: the row of a virtual list that holds focus while it is
// scrolled out of its window. The commit fills one per build; after it the
// runtime keeps it as its editor registry, which focus reads as it reads the
// fields in the tree. In path order, so that the first entry of several is
// the one with the smallest path.
using FieldStateTable = std::map<std::string, EditField, std::less<>>;

}  // namespace tarn
