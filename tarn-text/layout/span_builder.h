#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/textlayout/builder.h"
#include "tarn-text/fonts/fallback.h"
#include "tarn-text/fonts/hidden_axes.h"
#include "tarn-text/layout/direction.h"
#include "tarn-text/layout/line_breaking.h"
#include "tarn-text/style/text_style.h"

namespace tarn {

template <class T>
struct AdjustRange {
  uint64_t start = 0;
  uint64_t end = 0;
  T value{};
  bool operator==(const AdjustRange&) const = default;
};

// The per-range lists of later shaping passes.
struct SpanAdjustments {
  std::vector<AdjustRange<float>> tracking;          // letter spacing, logical pixels
  std::vector<AdjustRange<float>> extra_advance;     // word spacing, logical pixels
  std::vector<AdjustRange<float>> synthetic_weight;  // weight
  std::vector<AdjustRange<float>> line_height;       // absolute, logical pixels
  std::vector<AdjustRange<uint16_t>> bold_brush;     // brush with bit 15
};

struct SpanLayoutRequest {
  std::string_view text;
  float scale = 1;
  TextDirection direction = TextDirection::Unspecified;
  textlayout::FamilyStack base_stack;
  std::string locale;
  const TextStyle* style = nullptr;
  float letter_spacing = 0;  // effective: the style's plus the base font's tracking
  std::vector<std::optional<float>> span_letter_spacing;
  bool whole_monospace = false;
  std::vector<textlayout::FontFeature> ligatures_off;
  std::vector<textlayout::FontFeature> features;
  bool features_changed = false;
  std::vector<VariationSetting> implied_axes;
  std::vector<std::vector<VariationSetting>> span_axes;
  bool no_wrap = false;
  std::span<const TextSpan> spans;
  textlayout::FamilyStack monospace_stack;
  std::vector<RunStackRange> fallback_ranges;
  std::array<textlayout::FamilyStack, 4> fallback_stacks;
  std::span<const BoxedRange> boxed;
  BreakParameters breaking;
};

// The style's variation settings with the optical-size rule for a size.
std::vector<VariationSetting> variations_with_optical_size(const TextStyle& style, float size);

// Pushes the default style and the span and adjustment ranges in their
// fixed order, builds the paragraph and breaks its lines (unaligned).
// `previous` (or null) is a layout of a text this one was edited from,
// whose glyphs the build takes where they still hold.
textlayout::Layout build_span_layout(const SpanLayoutRequest& request,
                                     textlayout::LayoutContext& context,
                                     const textlayout::FontCollection& fonts,
                                     const SpanAdjustments& adjustments,
                                     const textlayout::Layout* previous);

}  // namespace tarn
