#pragma once

// A buffer's style spans met in the order of its text, for a writer that
// goes through the text from start to end: each span is looked at a
// bounded number of times, however many ranges are written.

#include <cstdint>
#include <span>
#include <vector>

#include "tarn-edit/marks.h"

namespace tarn {

class StyleSweep {
 public:
  explicit StyleSweep(std::span<const EditSpan> styles);

  // The pills that start in [start, end), by start. Each call's start is
  // at or after the last call's.
  [[nodiscard]] std::span<const EditSpan* const> pills_starting_in(std::uint64_t start,
                                                                   std::uint64_t end);

  // The spans other than pills that overlap [start, end) (start before
  // `end`, end after `start`), in the order of the buffer's list. Each
  // call's range begins at or after the last call's end.
  [[nodiscard]] const std::vector<const EditSpan*>& overlapping(std::uint64_t start,
                                                                std::uint64_t end);

  // The inline writer's working lists, kept here so that writing one more
  // range allocates nothing once they have grown.
  struct Scratch {
    std::vector<std::uint64_t> bounds;
    std::vector<const EditSpan*> active;
    std::vector<const EditSpan*> nested;
  };
  Scratch scratch;

 private:
  std::vector<const EditSpan*> pills_;
  std::size_t next_pill_ = 0;
  std::vector<const EditSpan*> others_;
  std::size_t next_other_ = 0;
  // Spans of `others_` that began before the last range's end and were
  // still open at its start.
  std::vector<const EditSpan*> open_;
  std::vector<const EditSpan*> gathered_;
};

}  // namespace tarn
