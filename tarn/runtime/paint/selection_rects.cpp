/*
 * Turns a byte range of a text into rounded highlight boxes at the end of an instance list. The
 * range is split at line feeds, each piece is mapped into the shown text if part of it is elided,
 * and the layout's rectangles for it are rounded to device pixels. In merged mode the list itself
 * is the only memory: each new box looks back through recent instances for one to join. A box
 * joins only one that ends near its left edge, so texts of one line have to be pushed from left to
 * right.
 */
#include "tarn/runtime/paint/selection_rects.h"

#include <algorithm>
#include <cmath>

#include "base/utf8.h"

namespace tarn {
namespace {

constexpr std::uint64_t kMarkerBytes = 3;

bool on_boundary(std::string_view text, std::uint64_t offset) {
  return offset <= text.size() && base::is_utf8_boundary(text, offset);
}

// A piece bound in the text the layout shows.
std::uint64_t shown_offset(std::uint64_t p, bool piece_end, const ByteSpan& cut) {
  // A bound inside the cut snaps outwards, so a piece that reaches into the cut covers the whole
  // marker. With a cut of 10 to 20, offset 15 becomes 10 as a start and 13 as an end, and offset
  // 25 becomes 18.
  if (p <= cut.start) return p;
  if (p < cut.end) return piece_end ? cut.start + kMarkerBytes : cut.start;
  return p + cut.start + kMarkerBytes - cut.end;
}

// How many of the newest boxes a line may merge into.
constexpr std::size_t kMergeWindow = 256;

Instance selection_box(const SelectionRect& r, const SelectionPlacement& at) {
  // std::round rounds halves away from zero.
  const auto x = [&](double v) {
    return std::round(static_cast<float>(v) * at.scale + at.origin.x);
  };
  const auto y = [&](double v) {
    return std::round(static_cast<float>(v) * at.scale + at.origin.y);
  };
  const float left = x(r.x0);
  const float top = y(r.y0);
  const float radius = 2.0f * at.corner_unit * at.scale;
  Instance box;
  // Both edges are rounded and the size is their difference, so rectangles that share an edge
  // still meet exactly. Edges 10.4 and 20.6 give left 10 and width 11, and a neighbour starting at
  // 20.6 begins at 21.
  box.rect = {left, top, x(r.x1) - left, y(r.y1) - top};
  box.radii = {radius, radius, radius, radius};
  box.fill = at.fill;
  box.params = {0, static_cast<float>(InstanceKind::Box), 0, 1.0f};
  box.clip = at.clip;
  box.fade = pack_clip_fade(at.fade, at.clip);
  return box;
}

bool is_box(const Instance& i) {
  return kind_of(i) == InstanceKind::Box;
}

float bottom_of(const Vec4& r) {
  return r.y + r.w;
}

float vertical_overlap(const Vec4& a, const Vec4& b) {
  return std::min(bottom_of(a), bottom_of(b)) - std::max(a.y, b.y);
}

// An opaque box of another colour, drawn over whatever came before it.
bool covers_other(const Instance& i, const Vec4& fill) {
  return is_box(i) && !(i.fill == fill) && i.fill.w > 0.0f;
}

// The size is compared before subtracting, because the unsigned difference would wrap for a short
// list.
std::size_t window_start(const std::vector<Instance>& list) {
  return list.size() > kMergeWindow ? list.size() - kMergeWindow : 0;
}

std::optional<std::size_t> merge_candidate(const std::vector<Instance>& list, const Instance& l,
                                           float gap) {
  // Newest first, so the closest earlier box in drawing order wins. The index is compared before
  // it is decremented, which lets the loop end cleanly at zero and on an empty list.
  for (std::size_t k = list.size(); k-- > window_start(list);) {
    const Instance& c = list[k];
    if (!is_box(c) || !(c.fill == l.fill) || !(c.clip == l.clip) || !(c.radii == l.radii)) continue;
    // The gap is negative when the boxes overlap, and one pixel of overlap is tolerated.
    const float g = l.rect.x - (c.rect.x + c.rect.z);
    if (g < -1.0f || g > gap) continue;
    // Sharing a line means overlapping by more than 0.6 of the lower box's height: for heights 20
    // and 30, by more than 12.
    if (vertical_overlap(c.rect, l.rect) > 0.6f * std::min(c.rect.w, l.rect.w)) return k;
  }
  return std::nullopt;
}

void merge_into(std::vector<Instance>& list, std::size_t k, Instance l) {
  Instance& c = list[k];
  const float top = std::min(c.rect.y, l.rect.y);
  const float bottom = std::max(bottom_of(c.rect), bottom_of(l.rect));
  const bool covered = std::any_of(list.begin() + static_cast<std::ptrdiff_t>(k) + 1, list.end(),
                                   [&](const Instance& i) { return covers_other(i, c.fill); });
  // With nothing of another colour drawn since, the earlier box grows in place. A box at 10 with
  // width 50 joined by a line at 65 with width 20 becomes 75 wide.
  if (!covered) {
    c.rect.y = top;
    c.rect.w = bottom - top;
    c.rect.z = std::max(l.rect.x + l.rect.z, c.rect.x) - c.rect.x;
    return;
  }
  // Growing the earlier box would leave the extension beneath the other colour, so a new box is
  // appended that begins where the earlier one ends and also fills the gap. The append may
  // reallocate the list, so the reference to the earlier box must not be used after it.
  const float left = std::min(c.rect.x + c.rect.z, l.rect.x);
  l.rect = {left, top, l.rect.x + l.rect.z - left, bottom - top};
  list.push_back(l);
}

// A line that starts inside a box of another colour that began shortly
// before it reaches back over that box, so that no seam shows between.
void stretch_over_other(const std::vector<Instance>& list, Instance& l, float gap) {
  for (std::size_t k = list.size(); k-- > window_start(list);) {
    const Instance& a = list[k];
    if (!covers_other(a, l.fill)) continue;
    const Vec4& r = a.rect;
    // The line has to start inside the box and at most one gap after the box's left edge. With a
    // gap of 80, a line at 120 reaches back over a box from 50 to 130, and its left edge becomes
    // 50 while its right edge stays.
    if (!(r.x < l.rect.x && l.rect.x - gap <= r.x && l.rect.x < r.x + r.z)) continue;
    // A box more than 1.8 times as tall as the line is left alone: a line of height 20 covers
    // boxes up to 36.
    if (!(r.w <= 1.8f * l.rect.w && vertical_overlap(r, l.rect) > 0.6f * l.rect.w)) continue;
    const float top = std::min(r.y, l.rect.y);
    const float right = l.rect.x + l.rect.z;
    l.rect = {r.x, top, right - r.x, std::max(bottom_of(r), bottom_of(l.rect)) - top};
    return;
  }
}

void push_piece(DisplayList& list, TextRef layout, std::uint64_t start, std::uint64_t end,
                const std::optional<ByteSpan>& elision, const SelectionPlacement& at,
                HighlightJoin join) {
  if (elision) {
    start = shown_offset(start, false, *elision);
    end = shown_offset(end, true, *elision);
  }
  if (join == HighlightJoin::Merged)
    push_merged_highlight(list.instances, layout, start, end, at);
  else
    push_highlight_rects(list.instances, layout, start, end, at);
}

}  // namespace

void push_highlight_rects(std::vector<Instance>& list, TextRef layout, std::uint64_t start,
                          std::uint64_t end, const SelectionPlacement& placement) {
  for (const SelectionRect& r : paragraphs_selection_rects(layout, start, end))
    list.push_back(selection_box(r, placement));
}

void push_merged_highlight(std::vector<Instance>& list, TextRef layout, std::uint64_t start,
                           std::uint64_t end, const SelectionPlacement& placement) {
  // The gap grows with the scale: a corner unit of 1 at scale 2 allows 80 device pixels.
  const float gap = 40.0f * placement.corner_unit * placement.scale;
  for (const SelectionRect& r : paragraphs_selection_rects(layout, start, end)) {
    Instance line = selection_box(r, placement);
    if (const std::optional<std::size_t> k = merge_candidate(list, line, gap)) {
      merge_into(list, *k, line);
      continue;
    }
    stretch_over_other(list, line, gap);
    list.push_back(line);
  }
}

void push_selection_rects(DisplayList& list, TextRef layout, std::string_view text,
                          std::uint64_t start, std::uint64_t end, std::optional<ByteSpan> elision,
                          const SelectionPlacement& placement, HighlightJoin join) {
  // Both bounds are now known to lie within the text, which the slicing and indexing below rely
  // on.
  if (end < start || !on_boundary(text, start) || !on_boundary(text, end)) return;
  std::uint64_t piece_start = start;
  while (true) {
    // Cutting only the tail keeps offsets equal to those in the full text, while a feed at or past
    // the end is not found. For "ab", CR, LF, "cd" and the range 0 to 6, the pieces are 0 to 2 and
    // 4 to 6.
    const std::size_t feed = text.substr(0, end).find('\n', piece_start);
    const std::uint64_t piece_end = feed == std::string_view::npos ? end : feed;
    std::uint64_t shown_end = piece_end;
    // The trim stops at the piece's start, so a blank line yields an empty piece and never a
    // reversed one.
    while (shown_end > piece_start && (text[shown_end - 1] == '\r' || text[shown_end - 1] == '\n'))
      --shown_end;
    push_piece(list, layout, piece_start, shown_end, elision, placement, join);
    if (feed == std::string_view::npos) return;
    piece_start = feed + 1;
  }
}

}  // namespace tarn
