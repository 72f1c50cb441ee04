#pragma once

#include <cstdint>
#include <vector>

#include "platform/textlayout/layout.h"

namespace textlayout {

enum class BreakStatus : uint8_t { Done, HardBreak, LineEnded };

// Breaks a layout into lines one at a time, each with its own maximum
// advance and start offset (indent), or all at once. Breaking replaces the
// layout's lines; `finish` updates its size. Trailing whitespace hangs past
// the maximum advance; a word wider than the line is broken where it
// overflows.
class LineBreaker {
 public:
  explicit LineBreaker(Layout& layout);

  [[nodiscard]] bool done() const { return next_ >= atoms_.size(); }
  BreakStatus break_next(float max_advance, float line_start_offset, float alignment_width);
  void break_remaining(float max_advance);
  void finish();

 private:
  struct Atom {
    bool box = false;
    uint32_t index = 0;  // cluster or inline box
    float advance = 0;
    BreakAfter break_after = BreakAfter::None;
    bool whitespace = false;
    bool hard_break = false;
  };
  void commit_line(size_t end, float line_start_offset, float alignment_width, BreakReason reason);
  void place_items(Line& line);
  void measure_line(Line& line);

  Layout& layout_;
  std::vector<Atom> atoms_;
  size_t next_ = 0;
};

// Breaks all lines at one width (kUnbounded: no wrapping).
void break_all_lines(Layout& layout, float max_advance);

}  // namespace textlayout
