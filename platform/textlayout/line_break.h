#pragma once

#include <cstdint>
#include <optional>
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

  [[nodiscard]] bool done() const { return next_ >= atom_count_; }
  BreakStatus break_next(float max_advance, float line_start_offset, float alignment_width);
  void break_remaining(float max_advance);
  void finish();

 private:
  // A cluster or an inline box, in the order the line holds them.
  struct Atom {
    bool box = false;
    uint32_t index = 0;  // cluster or inline box
    float advance = 0;
    BreakAfter break_after = BreakAfter::None;
    bool whitespace = false;
    bool hard_break = false;
  };
  // The atom at `j`, read from the layout's clusters and boxes in place.
  [[nodiscard]] Atom atom(size_t j) const {
    return box_atoms_.empty() ? cluster_atom(static_cast<uint32_t>(j)) : atom_among_boxes(j);
  }
  [[nodiscard]] Atom cluster_atom(uint32_t i) const {
    const Cluster& c = layout_.clusters[i];
    return Atom{false, i, c.advance, c.break_after, c.whitespace, c.hard_break};
  }
  [[nodiscard]] Atom atom_among_boxes(size_t j) const;
  [[nodiscard]] std::vector<LineItem> run_items(size_t start, size_t end) const;
  [[nodiscard]] std::vector<LineItem> items_among_boxes(size_t start, size_t end) const;
  void commit_line(size_t end, float line_start_offset, float alignment_width, BreakReason reason);
  void place_items(Line& line);
  void measure_line(Line& line);

  Layout& layout_;
  // Where each inline box stands among the atoms, in box order; the other
  // atoms are the clusters in their order.
  std::vector<size_t> box_atoms_;
  size_t atom_count_ = 0;
  size_t next_ = 0;
};

// Breaks all lines at one width (kUnbounded: no wrapping).
void break_all_lines(Layout& layout, float max_advance);

// Whether `break_all_lines` at `max_advance` would end every line of the
// layout where it ends now, for the same reason, place it as it stands and
// reach the text's end: a layout without inline boxes, asked without
// breaking it. The lines it would make differ from these in their alignment
// width alone.
[[nodiscard]] bool lines_stand_at(const Layout& layout, float max_advance);
// The narrowest width from which on the lines stand at every width; none
// when they stand at no width however wide (a line a width broke, one
// placed otherwise, inline boxes).
[[nodiscard]] std::optional<float> lines_stand_from(const Layout& layout);

}  // namespace textlayout
