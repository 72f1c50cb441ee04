#include "platform/textlayout/line_break.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace textlayout {

namespace {

// UAX #9 L2: reverses every maximal sequence of items at or above each
// level, from the highest level down to the lowest odd one.
void reorder_visually(std::vector<LineItem>& items) {
  if (items.empty()) return;
  uint8_t highest = 0, lowest_odd = 255;
  for (const LineItem& item : items) {
    highest = std::max(highest, item.bidi_level);
    if (item.bidi_level & 1) lowest_odd = std::min(lowest_odd, item.bidi_level);
  }
  for (int level = highest; level >= lowest_odd && level > 0; --level) {
    for (size_t i = 0; i < items.size();) {
      if (items[i].bidi_level < level) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < items.size() && items[j].bidi_level >= level)
        ++j;
      std::reverse(items.begin() + static_cast<long>(i), items.begin() + static_cast<long>(j));
      i = j;
    }
  }
}

// What `find_line_end` reads of a cluster.
struct ClusterAtom {
  float advance = 0;
  BreakAfter break_after = BreakAfter::None;
  bool whitespace = false;
  bool hard_break = false;
};

struct LineEnd {
  size_t end = 0;
  BreakReason reason = BreakReason::None;
  BreakStatus status = BreakStatus::LineEnded;
};

// Where the line starting at atom `start` of `count` ends within
// `max_advance`; `atom_at` reads an atom. With `reach`, the widest content
// width met at an atom after the first, which is all a width is compared
// with, is raised to it.
template <class AtomAt>
LineEnd find_line_end(const AtomAt& atom_at, size_t start, size_t count, float max_advance,
                      float* reach = nullptr) {
  float width = 0;  // without trailing whitespace
  float trailing = 0;
  size_t last_break = 0;  // atoms before the last opportunity; 0 = none
  for (size_t j = start; j < count; ++j) {
    const auto atom = atom_at(j);
    if (atom.hard_break) return {j + 1, BreakReason::Explicit, BreakStatus::HardBreak};
    if (atom.whitespace) {
      trailing += atom.advance;
    } else {
      float next_width = width + trailing + atom.advance;
      if (next_width > max_advance && j > start) {
        if (last_break > start) return {last_break, BreakReason::Regular};
        return {j, BreakReason::Emergency};
      }
      if (reach != nullptr && j > start && next_width > *reach) *reach = next_width;
      width = next_width;
      trailing = 0;
    }
    if (atom.break_after == BreakAfter::Allowed) last_break = j + 1;
  }
  return {count, BreakReason::None};
}

float resolved_line_height(const ResolvedStyle& style) {
  if (style.line_height.kind == LineHeight::Kind::Absolute) return style.line_height.value;
  return style.line_height.value * style.font_size;
}

}  // namespace

LineBreaker::LineBreaker(Layout& layout) : layout_(layout) {
  layout_.lines.clear();
  layout_.line_items.clear();
  // The pens follow the lines: align places them again.
  layout_.cluster_pens.clear();
  const size_t clusters = layout_.clusters.size();
  const size_t boxes = layout_.inline_boxes.size();
  atom_count_ = clusters + boxes;
  // A box stands before the first cluster that starts at or after it.
  size_t box = 0;
  for (size_t i = 0; i < clusters && box < boxes; ++i) {
    while (box < boxes && layout_.inline_boxes[box].index <= layout_.clusters[i].text.start) {
      box_atoms_.push_back(i + box);
      ++box;
    }
  }
  for (; box < boxes; ++box)
    box_atoms_.push_back(clusters + box);
}

LineBreaker::Atom LineBreaker::atom_among_boxes(size_t j) const {
  const auto at = std::ranges::lower_bound(box_atoms_, j);
  const auto boxes_before = static_cast<size_t>(at - box_atoms_.begin());
  if (at != box_atoms_.end() && *at == j) {
    return Atom{true, static_cast<uint32_t>(boxes_before),
                layout_.inline_boxes[boxes_before].width};
  }
  return cluster_atom(static_cast<uint32_t>(j - boxes_before));
}

BreakStatus LineBreaker::break_next(float max_advance, float line_start_offset,
                                    float alignment_width) {
  if (done()) return BreakStatus::Done;
  // Texts without boxes read their clusters straight, without asking
  // where the boxes stand at every atom.
  const LineEnd end =
      box_atoms_.empty()
          ? find_line_end([&](size_t j) { return cluster_atom(static_cast<uint32_t>(j)); }, next_,
                          atom_count_, max_advance)
          : find_line_end([&](size_t j) { return atom_among_boxes(j); }, next_, atom_count_,
                          max_advance);
  commit_line(end.end, line_start_offset, alignment_width, end.reason);
  return end.status;
}

void LineBreaker::break_remaining(float max_advance) {
  while (break_next(max_advance, 0, max_advance) != BreakStatus::Done) {
  }
}

void LineBreaker::finish() {
  update_layout_size(layout_);
}

// The line's runs, each the clusters of one run that follow one another.
std::vector<LineItem> LineBreaker::run_items(size_t start, size_t end) const {
  std::vector<LineItem> items;
  for (size_t j = start; j < end;) {
    const uint32_t run = layout_.clusters[j].run;
    float advance = layout_.clusters[j].advance;
    size_t k = j + 1;
    for (; k < end && layout_.clusters[k].run == run; ++k)
      advance += layout_.clusters[k].advance;
    items.push_back(LineItem{LineItem::Kind::Run,
                             run,
                             {static_cast<uint32_t>(j), static_cast<uint32_t>(k)},
                             0,
                             advance,
                             layout_.runs[run].bidi_level});
    j = k;
  }
  return items;
}

// The same with the inline boxes among them, each at the level of the
// run before it.
std::vector<LineItem> LineBreaker::items_among_boxes(size_t start, size_t end) const {
  std::vector<LineItem> items;
  uint8_t level = layout_.rtl ? 1 : 0;
  for (size_t j = start; j < end; ++j) {
    const Atom atom = this->atom(j);
    if (atom.box) {
      items.push_back(LineItem{LineItem::Kind::InlineBox, atom.index, {}, 0, atom.advance, level});
      continue;
    }
    const Cluster& cluster = layout_.clusters[atom.index];
    level = layout_.runs[cluster.run].bidi_level;
    if (!items.empty() && items.back().kind == LineItem::Kind::Run &&
        items.back().index == cluster.run) {
      items.back().clusters.end = atom.index + 1;
      items.back().advance += atom.advance;
    } else {
      items.push_back(LineItem{
          LineItem::Kind::Run, cluster.run, {atom.index, atom.index + 1}, 0, atom.advance, level});
    }
  }
  return items;
}

void LineBreaker::commit_line(size_t end, float line_start_offset, float alignment_width,
                              BreakReason reason) {
  Line line;
  line.indent = line_start_offset;
  line.max_width = alignment_width;
  line.break_reason = reason;
  line.items.start = static_cast<uint32_t>(layout_.line_items.size());
  std::vector<LineItem> items =
      box_atoms_.empty() ? run_items(next_, end) : items_among_boxes(next_, end);
  // Trailing whitespace, in logical order from the end.
  size_t content_end = end;
  for (; content_end > next_; --content_end) {
    const Atom last = atom(content_end - 1);
    if (!last.whitespace || last.box) break;
    line.trailing_whitespace += last.advance;
  }
  auto atom_start = [&](size_t j) {
    const Atom a = atom(j);
    return a.box ? layout_.inline_boxes[a.index].index : layout_.clusters[a.index].text.start;
  };
  auto atom_end = [&](size_t j) {
    const Atom a = atom(j);
    return a.box ? layout_.inline_boxes[a.index].index : layout_.clusters[a.index].text.end;
  };
  line.text = {atom_start(next_), std::max(atom_start(next_), atom_end(end - 1))};
  line.trailing_start = content_end < end ? atom_start(content_end) : line.text.end;
  reorder_visually(items);
  layout_.line_items.insert(layout_.line_items.end(), items.begin(), items.end());
  line.items.end = static_cast<uint32_t>(layout_.line_items.size());
  place_items(line);
  measure_line(line);
  layout_.lines.push_back(line);
  next_ = end;
}

void LineBreaker::place_items(Line& line) {
  float x = 0;
  for (uint32_t i = line.items.start; i < line.items.end; ++i) {
    layout_.line_items[i].x = x;
    x += layout_.line_items[i].advance;
  }
  line.advance = x;
}

// Line box: each run contributes its ascent and descent with the leading of
// its style's line height split evenly above and below; whole pixels.
void LineBreaker::measure_line(Line& line) {
  float above = 0, below = 0;
  for (uint32_t i = line.items.start; i < line.items.end; ++i) {
    const LineItem& item = layout_.line_items[i];
    if (item.kind == LineItem::Kind::InlineBox) {
      const InlineBox& box = layout_.inline_boxes[item.index];
      float offset = box.vertical_offset.value_or(0);
      above = std::max(above, box.height - offset);
      below = std::max(below, offset);
      continue;
    }
    const Run& run = layout_.runs[item.index];
    float height = resolved_line_height(layout_.styles[run.style]);
    float half_leading = (height - (run.metrics.ascent + run.metrics.descent)) * 0.5f;
    above = std::max(above, run.metrics.ascent + half_leading);
    below = std::max(below, run.metrics.descent + half_leading);
  }
  float top = layout_.lines.empty() ? 0 : layout_.lines.back().metrics.bottom;
  line.metrics.ascent = std::round(above);
  line.metrics.descent = std::round(above + below) - line.metrics.ascent;
  line.metrics.top = top;
  line.metrics.baseline = top + line.metrics.ascent;
  line.metrics.bottom = top + line.metrics.ascent + line.metrics.descent;
}

void break_all_lines(Layout& layout, float max_advance) {
  LineBreaker breaker(layout);
  breaker.break_remaining(max_advance);
  breaker.finish();
}

// Each line's end found as `break_remaining` finds it, from the clusters
// alone, and its text as `commit_line` spells it; a line placed otherwise
// than that pass places it (an indent, no alignment) does not stand.
namespace {

// `lines_stand_at`, raising `reach` as `find_line_end` does.
bool lines_stand(const Layout& layout, float max_advance, float* reach) {
  if (!layout.inline_boxes.empty()) return false;
  const std::vector<Cluster>& clusters = layout.clusters;
  const auto atom_at = [&](size_t j) {
    const Cluster& c = clusters[j];
    return ClusterAtom{c.advance, c.break_after, c.whitespace, c.hard_break};
  };
  size_t next = 0;
  for (const Line& line : layout.lines) {
    if (next >= clusters.size() || line.indent != 0 || !line.align_applies) return false;
    const LineEnd end = find_line_end(atom_at, next, clusters.size(), max_advance, reach);
    const uint32_t start = clusters[next].text.start;
    if (end.reason != line.break_reason || line.text.start != start ||
        line.text.end != std::max(start, clusters[end.end - 1].text.end))
      return false;
    next = end.end;
  }
  return next >= clusters.size();
}

}  // namespace

bool lines_stand_at(const Layout& layout, float max_advance) {
  return lines_stand(layout, max_advance, nullptr);
}

// A width at least as wide as every content width the search meets
// breaks no line the search without a width did not break, so the lines
// that stand without one stand at each such width too.
std::optional<float> lines_stand_from(const Layout& layout) {
  float reach = -std::numeric_limits<float>::infinity();
  if (!lines_stand(layout, std::numeric_limits<float>::infinity(), &reach)) return std::nullopt;
  return reach;
}

}  // namespace textlayout
