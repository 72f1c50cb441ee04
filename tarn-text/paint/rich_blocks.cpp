#include "tarn-text/paint/rich_blocks.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>

namespace tarn {

namespace {

BlockStyle block_at(std::span<const BlockStyle> blocks, size_t t) {
  BlockStyle b = t < blocks.size() ? blocks[t] : BlockStyle{};
  b.level = std::min<uint8_t>(b.level, 3);
  return b;
}

struct Pending {
  std::optional<BlockRange> quote, code;
  std::vector<BlockRange>& out;

  void paint(std::optional<BlockRange>& r) {
    if (r) out.push_back(*r);
    r.reset();
  }
  static void extend(std::optional<BlockRange>& r, BlockKind kind, float start, float end) {
    if (r) {
      r->end = end;
    } else {
      r = BlockRange{kind, start, end};
    }
  }
};

}  // namespace

float marker_indent(uint8_t level, float font_size, float scale) {
  float step = std::max(std::round(font_size * 1.45f), 18.0f);
  return std::round(static_cast<float>(level + 1) * step * scale);
}

std::string marker_number_text(uint32_t number) {
  return fmt::format("{}.", number);
}

RichBlocks walk_rich_text_blocks(const RichBlockInput& in) {
  RichBlocks out;
  Pending pending{std::nullopt, std::nullopt, out.ranges};
  const float z = in.element_scale, s = in.scale;
  auto continued = [&](size_t t) {
    return std::binary_search(in.continuations.begin(), in.continuations.end(),
                              static_cast<uint32_t>(t));
  };
  auto marker = [&](BlockStyle b, float baseline, uint32_t number) {
    out.markers.push_back(
        {marker_indent(b.level, in.font_size, s), baseline, b.kind, b.level, number});
  };

  if (in.lines.empty()) {
    BlockStyle b = block_at(in.blocks, 0);
    float h = (in.line_height > 0 ? in.line_height : 1.25f * in.font_size) * s;
    if (b.kind == BlockKind::BulletItem || b.kind == BlockKind::NumberedItem) {
      marker(b, in.origin_y + 0.8f * in.font_size * s * z, 1);
    } else if (b.kind == BlockKind::Quote || b.kind == BlockKind::CodeBlock) {
      out.ranges.push_back({b.kind, in.origin_y, in.origin_y + h * z});
    }
    return out;
  }

  std::array<uint32_t, 4> counters{};
  size_t t = 0;
  bool first_line = true;
  for (const LineBox& line : in.lines) {
    BlockStyle b = block_at(in.blocks, t);
    float start = in.origin_y + line.top * z, end = in.origin_y + line.bottom * z;
    if (b.kind == BlockKind::Quote) {
      pending.paint(pending.code);
      Pending::extend(pending.quote, BlockKind::Quote, start, end);
    } else if (b.kind == BlockKind::CodeBlock) {
      pending.paint(pending.quote);
      Pending::extend(pending.code, BlockKind::CodeBlock, start, end);
    } else {
      pending.paint(pending.code);
      pending.paint(pending.quote);
    }
    if (first_line) {
      bool c = continued(t);
      float baseline = in.origin_y + line.baseline * z;
      if (b.kind == BlockKind::BulletItem) {
        std::fill(counters.begin() + b.level, counters.end(), 0);
        if (!c) marker(b, baseline, 0);
      } else if (b.kind == BlockKind::NumberedItem) {
        std::fill(counters.begin() + b.level + 1, counters.end(), 0);
        if (!c) marker(b, baseline, ++counters[b.level]);
      } else if (!c) {
        counters.fill(0);
      }
    }
    first_line = line.ends_paragraph != 0;
    if (line.ends_paragraph != 0) ++t;
  }
  pending.paint(pending.code);
  pending.paint(pending.quote);
  return out;
}

BulletBox bullet_box(const BlockMarker& m, float origin_x, float font_size, float s, float z) {
  if (z == 1) {
    float d = std::max(std::round(4.5f * s), 3.0f);
    float g = std::round(7 * s);
    return {std::round(origin_x + m.indent - g - d),
            std::round(m.baseline - 0.34f * font_size * s - d / 2), d};
  }
  float d = std::max(4.5f * s * z, 3 * z);
  return {origin_x + (m.indent - std::round(7 * s)) * z - d,
          m.baseline - 0.34f * font_size * s * z - d / 2, d};
}

}  // namespace tarn
