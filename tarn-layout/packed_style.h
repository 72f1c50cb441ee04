#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

namespace flexgrid {
struct BoxStyle;
struct FullStyle;
}  // namespace flexgrid

namespace tarn {

// Out of line, so that copying and dropping a compact style stays inline.
[[nodiscard]] flexgrid::FullStyle* clone_boxed_layout_style(const flexgrid::FullStyle& full);
void drop_boxed_layout_style(flexgrid::FullStyle* full);

// A length argument of the style setters.
struct Dimension {
  enum Tag : std::uint32_t { kPoints = 1, kAuto = 3, kPercent = 5 };

  static Dimension points(float v) { return {kPoints, v}; }
  static Dimension percent(float fraction) { return {kPercent, fraction}; }
  static Dimension automatic() { return {kAuto, 0.0f}; }

  std::uint32_t tag = kAuto;
  float value = 0.0f;  // percent as a fraction: 1.0 is 100 %
};

// The layout style every element carries: the flexbox properties interfaces
// use, in 64 bytes without allocation; anything else boxes the engine's full
// style. Whether a style changed is a byte comparison, so the layout is
// fixed (little-endian).
struct PackedStyle {
  // Unit codes of the six size fields, two bits each in `units`.
  enum SizeUnit : std::uint16_t {
    kUnitPoints = 0,
    kUnitPercent = 1,
    kUnitAuto = 2,
    kUnitMaxContent = 3
  };
  static constexpr std::uint8_t kSnapBasis = 0x80;  // in `justify_content`

  PackedStyle() = default;
  // A copy owns its own box. Both copies take the record's bytes whole: an
  // element is moved soon after its style is set, and the move's wide
  // loads cannot be served from the narrow stores of a field-by-field copy,
  // so each would wait for them to reach the cache.
  PackedStyle(const PackedStyle& other) {
    std::memcpy(static_cast<void*>(this), &other, sizeof(PackedStyle));
    if (other.boxed != nullptr) boxed = clone_boxed_layout_style(*other.boxed);
  }
  PackedStyle(PackedStyle&& other) noexcept {
    std::memcpy(static_cast<void*>(this), &other, sizeof(PackedStyle));
    other.boxed = nullptr;
  }
  PackedStyle& operator=(const PackedStyle& other) {
    if (this == &other) return *this;
    flexgrid::FullStyle* box =
        other.boxed != nullptr ? clone_boxed_layout_style(*other.boxed) : nullptr;
    if (boxed != nullptr) drop_boxed_layout_style(boxed);
    std::memcpy(static_cast<void*>(this), &other, sizeof(PackedStyle));
    if (box != nullptr) boxed = box;
    return *this;
  }
  PackedStyle& operator=(PackedStyle&& other) noexcept {
    if (this != &other) {
      if (boxed != nullptr) drop_boxed_layout_style(boxed);
      std::memcpy(static_cast<void*>(this), &other, sizeof(PackedStyle));
      other.boxed = nullptr;
    }
    return *this;
  }
  ~PackedStyle() {
    if (boxed != nullptr) drop_boxed_layout_style(boxed);
  }

  [[nodiscard]] PackedStyle clone() const { return *this; }
  [[nodiscard]] bool is_boxed() const { return boxed != nullptr; }
  [[nodiscard]] bool snap_basis() const { return (justify_content & kSnapBasis) != 0; }

  // The general path of the style setters: expand, write, pack again; the
  // snap-basis mark survives.
  void set_width(Dimension d);
  void set_height(Dimension d);
  void set_min_width(Dimension d);
  void set_min_height(Dimension d);
  void set_max_width(Dimension d);
  void set_max_height(Dimension d);
  void set_margin_left(float points);
  void set_margin_right(float points);
  void set_margin_top(float points);
  void set_margin_bottom(float points);
  void set_padding_left(float points);
  void set_padding_right(float points);
  void set_padding_top(float points);
  void set_padding_bottom(float points);
  void set_padding(Dimension d);
  void set_border(float left, float right, float top, float bottom);
  void set_gap(float columns, float rows);
  void set_inset(Dimension left, Dimension right, Dimension top, Dimension bottom);
  // Position relative: the containing block of absolutely positioned
  // descendants. An absolute element stays absolute.
  void set_relative();
  void set_flex(float grow);
  void set_flex_shrink(float shrink);
  void set_aspect_ratio(std::optional<float> ratio);

  float width = 0.0f;
  float height = 0.0f;
  float min_width = 0.0f;
  float min_height = 0.0f;
  float max_width = 0.0f;
  float max_height = 0.0f;
  float padding_left = 0.0f;
  float padding_right = 0.0f;
  float padding_top = 0.0f;
  float padding_bottom = 0.0f;
  flexgrid::FullStyle* boxed = nullptr;  // owned
  // Upper halves of the f32 values (a 16-bit brain-float form).
  std::uint16_t column_gap = 0;
  std::uint16_t row_gap = 0;
  std::uint16_t flex_grow = 0;
  std::uint16_t flex_shrink = 0x3F80;
  // Bits 0–11: size unit codes (width, height, min w/h, max w/h); bits 12–15:
  // padding left, right, top, bottom in percent.
  std::uint16_t units = 0x0AAA;
  std::uint8_t flex_bits = 0;     // direction, wrap, overflow x, overflow y
  std::uint8_t display_bits = 0;  // display, position, gap percent, basis 0
  std::uint8_t align_items = 0;
  std::uint8_t align_self = 255;  // unset
  std::uint8_t justify_content = 0;
  std::uint8_t align_content = 0;
};

static_assert(sizeof(PackedStyle) == 64);
static_assert(offsetof(PackedStyle, padding_left) == 24);
static_assert(offsetof(PackedStyle, boxed) == 40);
static_assert(offsetof(PackedStyle, column_gap) == 48);
static_assert(offsetof(PackedStyle, units) == 56);
static_assert(offsetof(PackedStyle, flex_bits) == 58);
static_assert(offsetof(PackedStyle, display_bits) == 59);
static_assert(offsetof(PackedStyle, align_self) == 61);
static_assert(offsetof(PackedStyle, align_content) == 63);

[[nodiscard]] PackedStyle pack_layout_style(flexgrid::FullStyle full);
[[nodiscard]] flexgrid::FullStyle unpack_layout_style(const PackedStyle& packed);
// The box properties alone, without building the grid lists.
[[nodiscard]] flexgrid::BoxStyle unpack_box_style(const PackedStyle& packed);
// Equality where either style is boxed.
[[nodiscard]] bool boxed_style_eq(const PackedStyle& a, const PackedStyle& b);
// Equality where a boxed style may be involved; two compact styles compare
// their 56 data bytes. Inline: the store compares the style of each node of
// a tree built again.
[[nodiscard]] inline bool packed_style_eq(const PackedStyle& a, const PackedStyle& b) {
  if (a.snap_basis() != b.snap_basis()) return false;
  if (a.boxed == nullptr && b.boxed == nullptr) {
    const auto* x = reinterpret_cast<const unsigned char*>(&a);
    const auto* y = reinterpret_cast<const unsigned char*>(&b);
    constexpr std::size_t kPointer = offsetof(PackedStyle, boxed);
    constexpr std::size_t kAfter = kPointer + sizeof(void*);
    return std::memcmp(x, y, kPointer) == 0 &&
           std::memcmp(x + kAfter, y + kAfter, sizeof(PackedStyle) - kAfter) == 0;
  }
  return boxed_style_eq(a, b);
}

}  // namespace tarn
