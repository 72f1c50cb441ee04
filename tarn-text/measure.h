#pragma once

// Text measuring: the one entry through which layout turns a text element
// into shaped text, as one layout or as a list of paragraphs.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/rc.h"
#include "tarn-text/layout/direction.h"
#include "tarn-text/layout/text_layout.h"
#include "tarn-text/paragraphs/records.h"
#include "tarn-text/style/text_style.h"

namespace tarn {

class TextContext;
struct LayoutCacheEntry;

// The characters a request measures: borrowed for the one call, as the
// commit hands in the texts its records hold (a first frame would
// otherwise copy every text once per measure), or a shared buffer, which a
// paragraph list keeps and finds its paragraph index again by.
class RequestText {
 public:
  RequestText() = default;
  // Implicit, so that a request names its text by assignment.
  RequestText(std::string_view borrowed) : view_(borrowed) {}
  RequestText(base::Rc<std::string> shared) : shared_(std::move(shared)), view_(**shared_) {}

  [[nodiscard]] const std::string_view& operator*() const { return view_; }
  [[nodiscard]] const std::string_view* operator->() const { return &view_; }
  // The shared buffer, when the text came in one.
  [[nodiscard]] const base::Rc<std::string>* shared() const {
    return shared_ ? &*shared_ : nullptr;
  }
  // A buffer to keep past the call: the shared one, or a copy of the
  // borrowed characters.
  [[nodiscard]] base::Rc<std::string> share() const {
    return shared_ ? *shared_ : base::Rc<std::string>::make(view_);
  }

 private:
  std::optional<base::Rc<std::string>> shared_;
  std::string_view view_;
};

struct TextMeasureRequest {
  std::optional<uint64_t> key;  // a precomputed text key valid at this scale
  TextStyle style;
  RequestText text;
  std::vector<TextSpan> spans;
  std::vector<BlockStyle> blocks;  // per-paragraph options
  std::vector<InlineItem> inline_items;
  DirectionSource direction_mode = DirectionSource::Unspecified;
  // 1 right-to-left: the explicit direction, or the fallback of the first
  // strong character.
  uint8_t direction = 0;
  bool allow_pretty = false;
  bool secure = false;
  bool long_text = false;
  bool paragraph_mode = false;
};

// What a request that takes the plain road (one layout, outside paragraph
// mode, not secure) and brings its text key has its layout cached under,
// apart from the measure's parameters: a caller that knows these finds the
// layout before it makes the request.
struct PlainMeasureKey {
  uint64_t text_key = 0;
  FamilyKind family_kind = FamilyKind::Primary;
  std::span<const BlockStyle> blocks;
  bool allow_pretty = false;
};

// One layout, or a list of paragraphs.
using MeasuredText = std::variant<TextLayout, SharedParagraphs>;

// A plain text's layout as the text context holds it, and the narrowest
// width from which on the same text asked wrapped at that width, its other
// parameters the same, is laid out as this layout: its lines stand there
// and nothing the width places moves. None when some width changes it.
struct HeldPlainLayout {
  const TextLayout* layout = nullptr;
  std::optional<float> wrapped_alike_from;
};

// A plain layout the cache held when looked up ahead of its measure, which
// takes it as `held_plain_layout` would, while the cache erased and
// replaced no entry since: a lay-out that measures every text looks them
// up in one pass, each independent of the one before. The entry is read
// only once it is taken (`held_found_layout`).
struct FoundPlainLayout {
  LayoutCacheEntry* entry = nullptr;
  uint64_t text_key = 0;
  uint64_t layout_key = 0;
  uint64_t changes = 0;
  // Whether the text wrapped has its lines balanced, which no width lays
  // out alike.
  bool balanced = false;
};

struct MeasureParams {
  bool editable = false;
  float scale = 1;
  uint32_t wrap = 0;  // bit 0: lines wrap at width
  float width = 0;    // device pixels
  uint8_t alignment = 0;
};

// The advance table of a style and scale, measured once; absent when the
// style's shaping does not give one cluster per sample character.
std::optional<SharedAdvances> ascii_advances(TextContext& context, const TextStyle& style,
                                             float scale);

// The key of a style at a scale; also the seed of paragraph keys.
uint64_t paragraph_style_hash(const TextStyle& style, float scale);

// What the leaf measure answers layout, in layout units.
struct LeafAnswer {
  float width = 0;
  float height = 0;
};
struct LeafRules {
  float scale = 1;
  uint32_t wrap = 0;
  uint32_t line_limit = 0;  // 0: none
  bool fractional_height = true;
};
// The answer for a measured text whose lines are at least `line_height`
// points high, or the style's line height.
LeafAnswer leaf_measure_answer(const MeasuredText& measured, float line_height,
                               const LeafRules& rules);
// The same for one layout, read where it stands.
LeafAnswer leaf_measure_answer(const textlayout::Layout& layout, float line_height,
                               const LeafRules& rules);
LeafAnswer leaf_measure_answer(const MeasuredText& measured, const TextStyle& style,
                               const LeafRules& rules);

// The width layout hands in for an available width in layout units.
inline float measure_width(float content_width, float scale) {
  return content_width * scale + 0.00390625f;
}

}  // namespace tarn
