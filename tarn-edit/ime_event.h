#pragma once

// What an input method reports for the focused field, as the window host
// queues it and the field's buffer applies it.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "tarn-edit/composition_clause.h"

namespace tarn {

namespace ime {

// The composition so far; an empty text ends the composition. The clauses
// are the input method's conversion segments: the window system reports
// none, scripted events may.
struct Preedit {
  std::string text;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> cursor;  // byte range
  std::vector<CompositionClause> clauses;
};
struct Commit {
  std::string text;
};
struct SelectRange {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};
struct Enabled {};
struct Disabled {};

}  // namespace ime

using ImeEvent =
    std::variant<ime::Preedit, ime::Commit, ime::SelectRange, ime::Enabled, ime::Disabled>;

}  // namespace tarn
