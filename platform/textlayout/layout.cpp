#include "platform/textlayout/layout.h"

#include <algorithm>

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
