#pragma once

// The text buffer of a text field. The editing model (selection, marks,
// composition, undo) grows here; a field reads and writes its text.

#include <string>

namespace tarn {

struct EditBuffer {
  std::string text;
};

}  // namespace tarn
