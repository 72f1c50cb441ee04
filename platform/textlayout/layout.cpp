#include "platform/textlayout/layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace textlayout {

namespace {

// Re-places the line's items with the justification space of its clusters.
void place_with_justification(Layout& layout, Line& line) {
  float x = 0;
  for (uint32_t i = line.items.start; i < line.items.end; ++i) {
    LineItem& item = layout.line_items[i];
    item.x = x;
    if (item.kind == LineItem::Kind::Run) {
      float advance = 0;
      for (uint32_t c = item.clusters.start; c < item.clusters.end; ++c) {
        const Cluster& cluster = layout.clusters[c];
        advance += cluster.advance + layout.justify_extra(line, cluster);
      }
      item.advance = advance;
    }
    x += item.advance;
  }
}

uint32_t count_opportunities(const Layout& layout, const Line& line) {
  uint32_t count = 0;
  for (uint32_t i = line.items.start; i < line.items.end; ++i) {
    const LineItem& item = layout.line_items[i];
    if (item.kind != LineItem::Kind::Run) continue;
    for (uint32_t c = item.clusters.start; c < item.clusters.end; ++c) {
      const Cluster& cluster = layout.clusters[c];
      if (cluster.space && cluster.text.start < line.trailing_start) ++count;
    }
  }
  return count;
}

// How far the glyphs' x offsets reach either way of their pens, and the
// least advance: a search by pen widens its band by the one and is given
// up for a line the other runs backward on.
struct PenWalk {
  float reach = 0;
  float least_advance = 0;
};

// The pens of one item's clusters from `pen` in visual order (a
// right-to-left run from its last cluster), summed as a draw sums them;
// returns the pen after the item. A line without justification space
// adds none: a draw's sum of 0 changes no pen, for align never sets an
// offset of -0, so no pen is one.
float place_item_pens(Layout& layout, const Line& line, const LineItem& item, float pen,
                      PenWalk& walk) {
  float* pens = layout.cluster_pens.data();
  const Cluster* clusters = layout.clusters.data();
  const Glyph* glyphs = layout.glyphs.data();
  const bool rtl = layout.runs[item.index].rtl();
  const bool justified = line.justify_extra != 0;
  float reach = walk.reach, least = walk.least_advance;
  auto add_glyph = [&](const Glyph& glyph) {
    pen += glyph.advance;
    least = std::min(least, glyph.advance);
    reach = std::max(reach, std::abs(glyph.x_offset));
  };
  if (!rtl && !justified) {
    for (uint32_t c = item.clusters.start; c < item.clusters.end; ++c) {
      pens[c] = pen;
      const Range range = clusters[c].glyphs;
      for (const Glyph *glyph = glyphs + range.start, *end = glyphs + range.end; glyph < end;
           ++glyph)
        add_glyph(*glyph);
    }
  } else {
    const uint32_t count = item.clusters.size();
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t c = rtl ? item.clusters.end - 1 - k : item.clusters.start + k;
      const Cluster& cluster = clusters[c];
      pens[c] = pen;
      for (uint32_t g = cluster.glyphs.start; g < cluster.glyphs.end; ++g)
        add_glyph(glyphs[g]);
      if (justified) {
        const float extra = layout.justify_extra(line, cluster);
        least = std::min(least, extra);
        pen += extra;
      }
    }
  }
  walk = {reach, least};
  return pen;
}

void place_cluster_pens(Layout& layout) {
  layout.cluster_pens.resize(layout.clusters.size());
  PenWalk walk;
  for (Line& line : layout.lines) {
    walk.least_advance = 0;
    // A sum turns NaN for good once any advance is NaN: the last pen tells.
    bool ascending = true;
    float last = -std::numeric_limits<float>::infinity();
    for (uint32_t i = line.items.start; i < line.items.end; ++i) {
      const LineItem& item = layout.line_items[i];
      if (item.kind != LineItem::Kind::Run) continue;
      const float start = line.offset + line.indent + item.x;
      ascending = ascending && start >= last;
      last = place_item_pens(layout, line, item, start, walk);
    }
    line.pens_ascending = ascending && !std::isnan(last) && walk.least_advance >= 0;
  }
  layout.glyph_reach = walk.reach;
}

}  // namespace

void align(Layout& layout, Alignment alignment) {
  layout.alignment = alignment;
  for (size_t index = 0; index < layout.lines.size(); ++index) {
    Line& line = layout.lines[index];
    if (line.justify_extra != 0) {
      line.justify_extra = 0;
      line.justify_opportunities = 0;
      place_with_justification(layout, line);
      line.advance = 0;
      for (uint32_t i = line.items.start; i < line.items.end; ++i)
        line.advance += layout.line_items[i].advance;
    }
    line.offset = 0;
    if (!line.align_applies) continue;
    float container = line.max_width >= kUnbounded ? layout.width : line.max_width;
    float free = container - line.indent - (line.advance - line.trailing_whitespace);
    if (!(free > 0)) continue;
    bool rtl = layout.rtl;
    switch (alignment) {
      case Alignment::Start:
        line.offset = rtl ? free : 0;
        break;
      case Alignment::End:
        line.offset = rtl ? 0 : free;
        break;
      case Alignment::Left:
        break;
      case Alignment::Center:
        line.offset = free * 0.5f;
        break;
      case Alignment::Right:
        line.offset = free;
        break;
      case Alignment::Justify: {
        bool last_of_paragraph =
            line.break_reason == BreakReason::Explicit || line.break_reason == BreakReason::None;
        if (last_of_paragraph) {
          line.offset = rtl ? free : 0;
          break;
        }
        uint32_t opportunities = count_opportunities(layout, line);
        if (opportunities == 0) {
          line.offset = rtl ? free : 0;
          break;
        }
        line.justify_opportunities = opportunities;
        line.justify_extra = free / static_cast<float>(opportunities);
        place_with_justification(layout, line);
        line.advance += free;
        break;
      }
    }
  }
  place_cluster_pens(layout);
}

void update_layout_size(Layout& layout) {
  layout.width = 0;
  layout.full_width = 0;
  for (const Line& line : layout.lines) {
    layout.width = std::max(layout.width, line.indent + line.advance - line.trailing_whitespace);
    layout.full_width = std::max(layout.full_width, line.indent + line.advance);
  }
  layout.height = layout.lines.empty() ? 0 : layout.lines.back().metrics.bottom;
}

}  // namespace textlayout
