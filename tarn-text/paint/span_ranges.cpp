/*
 * Cuts text ranges into tagged pieces at the edges of decorated spans, and derives a glyph
 * contrast factor from a colour's luminance. The two functions share no state and can be called in
 * either order. A piece's tag points back into the list decorated_spans returns, not into the
 * caller's spans.
 */
#include "tarn-text/paint/span_ranges.h"

#include <algorithm>
#include <array>

#include "tarn-text/layout/span_filters.h"

namespace tarn {

namespace {

// The hand-tuned bump for mid-dark colours, piecewise linear in 255 x L.
float contrast_bump(float x) {
  constexpr std::array<std::pair<float, float>, 10> kPoints{{{0, 0},
                                                             {22.5f, 0},
                                                             {48, 0.143f},
                                                             {80, 0.148f},
                                                             {92, 0.177f},
                                                             {112, 0.107f},
                                                             {127.5f, 0},
                                                             {128.5f, 0},
                                                             {144, 0.078f},
                                                             {173.5f, 0}}};
  if (x <= kPoints[0].first) return kPoints[0].second;
  for (size_t i = 1; i < kPoints.size(); ++i) {
    auto [x1, y1] = kPoints[i];
    if (x1 >= x) {
      // The first point at or past x closes the segment; strictly rising x values keep the divisor
      // above zero. For x = 102 the segment runs from 92 to 112 and gives 0.142.
      auto [x0, y0] = kPoints[i - 1];
      return y0 + (y1 - y0) * ((x - x0) / (x1 - x0));
    }
  }
  return 0;
}

}  // namespace

std::vector<SpanPiece> split_ranges_at_spans(std::span<const std::pair<uint64_t, uint64_t>> ranges,
                                             std::span<const TextSpan> spans) {
  const std::vector<const TextSpan*> active = decorated_spans(spans);
  std::vector<SpanPiece> out;
  for (auto [start, end] : ranges) {
    std::vector<uint64_t> cuts = decoration_boundaries_inside(start, end, {}, active, {});
    // The range's own end closes the last piece, and removing duplicates stops spans that share an
    // edge from producing empty pieces.
    cuts.push_back(end);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    uint64_t p = start;
    for (uint64_t q : cuts) {
      uint16_t tag = 0x8000;
      // Searching from the back lets the later span win an overlap. With active spans [0, 10) and
      // [5, 8), the piece at 5 is tagged 0x8002 and the piece at 8 is tagged 0x8001.
      for (size_t i = active.size(); i > 0; --i) {
        if (active[i - 1]->start <= p && p < active[i - 1]->end) {
          tag = static_cast<uint16_t>(0x8000 | (i & 0x7fff));
          break;
        }
      }
      out.push_back({p, q, tag});
      p = q;
    }
  }
  return out;
}

float text_contrast_for_color(TextRenderMode mode, SpanColor c) {
  const bool plain = mode == TextRenderMode::Grey || mode == TextRenderMode::OutlineHinted ||
                     uses_system_rasteriser(mode);
  if (plain || c.a <= 0) return 1.0f;
  // The colour arrives premultiplied, so dividing by alpha recovers its straight luminance; the
  // early return above keeps alpha from being zero here.
  float l = std::clamp((0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b) / c.a, 0.0f, 1.0f);
  // The base falls from 1.12 for black to 0.45 for white. At l = 0.5 it is 0.785, and the bump at
  // 127.5 adds nothing.
  float base = 1.12f + (0.45f - 1.12f) * l;
  return base + contrast_bump(255 * l);
}

}  // namespace tarn
