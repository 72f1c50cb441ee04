#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/flexgrid/geometry.h"

namespace flexgrid {

// A CSS length as one 64-bit word: the kind tag in the low byte, the f32
// value in the upper 32 bits. Percentages are fractions (1.0 is 100 %).
class Length {
 public:
  enum Kind : std::uint8_t {
    Points = 1,
    Auto = 3,
    Percent = 5,
    MinContent = 7,
    Fr = 9,                 // grid track maximum only
    FitContentPoints = 11,  // grid track maximum only: fit-content(<length>)
    FitContentPercent = 13,
    MaxContent = 27,
  };

  constexpr Length() = default;
  static constexpr Length points(float v) { return Length(Points, v); }
  static constexpr Length percent(float fraction) { return Length(Percent, fraction); }
  static constexpr Length auto_() { return Length(Auto, 0.0f); }
  static constexpr Length min_content() { return Length(MinContent, 0.0f); }
  static constexpr Length max_content() { return Length(MaxContent, 0.0f); }
  static constexpr Length fr(float v) { return Length(Fr, v); }
  static constexpr Length fit_content_points(float v) { return Length(FitContentPoints, v); }
  static constexpr Length fit_content_percent(float v) { return Length(FitContentPercent, v); }
  static constexpr Length from_bits(std::uint64_t bits) {
    Length l;
    l.bits_ = bits;
    return l;
  }

  [[nodiscard]] constexpr Kind kind() const { return static_cast<Kind>(bits_ & 0xFF); }
  [[nodiscard]] constexpr float value() const {
    return std::bit_cast<float>(static_cast<std::uint32_t>(bits_ >> 32));
  }
  [[nodiscard]] constexpr std::uint64_t bits() const { return bits_; }
  [[nodiscard]] constexpr bool is_auto() const { return kind() == Auto; }
  [[nodiscard]] constexpr bool has_value() const {
    return kind() != Auto && kind() != MinContent && kind() != MaxContent;
  }

  // Floats compare by value (NaN unequal, -0 equal to +0); kinds without a
  // value ignore their payload.
  constexpr bool operator==(const Length& o) const {
    return kind() == o.kind() && (!has_value() || value() == o.value());
  }

 private:
  constexpr Length(Kind kind, float v)
      : bits_((static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(v)) << 32) | kind) {}

  std::uint64_t bits_ = Auto;
};

enum class Display : std::uint8_t { Block = 0, FlowRoot = 1, Flex = 2, Grid = 3, None = 4 };
enum class Position : std::uint8_t { Static = 0, Relative = 1, Absolute = 2 };
enum class BoxSizing : std::uint8_t { BorderBox = 0, ContentBox = 1 };
enum class Direction : std::uint8_t { Ltr = 0, Rtl = 1 };
enum class Overflow : std::uint8_t { Visible = 0, Clip = 1, Hidden = 2, Scroll = 3 };
enum class FlexDirection : std::uint8_t { Row = 0, Column = 1, RowReverse = 2, ColumnReverse = 3 };
enum class FlexWrap : std::uint8_t { NoWrap = 0, Wrap = 1, WrapReverse = 2 };
enum class GridAutoFlow : std::uint8_t { Row = 0, Column = 1, RowDense = 2, ColumnDense = 3 };

// CSS Box Alignment §4.4: `safe` and `unsafe`.
enum class OverflowPosition : std::uint8_t { None = 0, Safe = 1, Unsafe = 2 };

// Keywords of align-items, align-self, justify-items, justify-self.
enum class ItemAlign : std::uint8_t {
  Normal = 0,
  Start = 1,
  End = 2,
  FlexStart = 3,
  FlexEnd = 4,
  Center = 5,
  Baseline = 6,
  Stretch = 7,
};

// Keywords of align-content and justify-content.
enum class ContentAlign : std::uint8_t {
  Normal = 0,
  Start = 1,
  End = 2,
  FlexStart = 3,
  FlexEnd = 4,
  Center = 5,
  Stretch = 6,
  SpaceBetween = 7,
  SpaceAround = 8,
  SpaceEvenly = 9,
};

template <class Keyword>
struct Alignment {
  OverflowPosition overflow = OverflowPosition::None;
  Keyword keyword = Keyword::Normal;
  bool operator==(const Alignment&) const = default;
};
using ItemAlignment = Alignment<ItemAlign>;
using ContentAlignment = Alignment<ContentAlign>;

// One grid track: minmax(min, max). `min` is points, percent, auto,
// min-content or max-content; `max` may also be fr or fit-content.
struct TrackSize {
  Length min = Length::auto_();
  Length max = Length::auto_();
  static TrackSize fixed(Length l) { return {l, l}; }
  static TrackSize fr(float v) { return {Length::auto_(), Length::fr(v)}; }
  bool operator==(const TrackSize&) const = default;
};

// repeat(auto-fill, …) or repeat(auto-fit, …) in a track list (CSS Grid
// §7.2.3.2): `tracks` repeat as often as fit, before the track list's
// entry `at`; auto-fit collapses the repetitions no item occupies.
enum class AutoRepeatKind : std::uint8_t { Fill = 0, Fit = 1 };
struct AutoRepeat {
  AutoRepeatKind kind = AutoRepeatKind::Fill;
  std::uint16_t at = 0;
  std::vector<TrackSize> tracks;
  bool operator==(const AutoRepeat&) const = default;
};

// A grid-row-start style value.
struct GridPlacement {
  enum Kind : std::uint8_t { Auto = 0, Line = 1, Span = 2, NamedLine = 3, NamedSpan = 4 };
  Kind kind = Auto;
  std::int16_t number = 0;  // line number (negative counts from the end) or span count
  std::string name;         // named kinds only

  static GridPlacement line(std::int16_t n) { return {Line, n, {}}; }
  static GridPlacement span(std::int16_t n) { return {Span, n, {}}; }
  static GridPlacement named(std::string name, std::int16_t n = 1) {
    return {NamedLine, n, std::move(name)};
  }
  bool operator==(const GridPlacement& o) const {
    return kind == o.kind && number == o.number &&
           ((kind != NamedLine && kind != NamedSpan) || name == o.name);
  }
};

// grid-template-areas: one named rectangle, 1-based lines, end exclusive.
struct GridArea {
  std::string name;
  std::uint16_t row_start = 0;
  std::uint16_t row_end = 0;
  std::uint16_t column_start = 0;
  std::uint16_t column_end = 0;
  bool operator==(const GridArea&) const = default;
};

// The properties every algorithm reads; the grid lists live in FullStyle.
struct BoxStyle {
  Display display = Display::Flex;
  Position position = Position::Static;
  BoxSizing box_sizing = BoxSizing::BorderBox;
  Direction direction = Direction::Ltr;
  Overflow overflow_x = Overflow::Visible;
  Overflow overflow_y = Overflow::Visible;
  float scrollbar_width = 0.0f;

  Size<Length> size{Length::auto_(), Length::auto_()};
  Size<Length> min_size{Length::auto_(), Length::auto_()};
  Size<Length> max_size{Length::auto_(), Length::auto_()};
  std::optional<float> aspect_ratio;  // width / height

  Rect<Length> margin{Length::points(0), Length::points(0), Length::points(0), Length::points(0)};
  Rect<Length> padding{Length::points(0), Length::points(0), Length::points(0), Length::points(0)};
  Rect<Length> border{Length::points(0), Length::points(0), Length::points(0), Length::points(0)};
  Rect<Length> inset{Length::auto_(), Length::auto_(), Length::auto_(), Length::auto_()};
  Size<Length> gap{Length::points(0), Length::points(0)};  // column gap, row gap

  FlexDirection flex_direction = FlexDirection::Row;
  FlexWrap flex_wrap = FlexWrap::NoWrap;
  float flex_grow = 0.0f;
  float flex_shrink = 1.0f;
  Length flex_basis = Length::auto_();

  ItemAlignment align_items;
  std::optional<ItemAlignment> align_self;
  ItemAlignment justify_items;
  std::optional<ItemAlignment> justify_self;
  ContentAlignment align_content;
  ContentAlignment justify_content;

  bool operator==(const BoxStyle&) const = default;
};

// The engine's full style record: one field per supported CSS property.
struct FullStyle : BoxStyle {
  std::vector<TrackSize> grid_template_rows;
  std::vector<TrackSize> grid_template_columns;
  std::optional<AutoRepeat> grid_template_rows_repeat;
  std::optional<AutoRepeat> grid_template_columns_repeat;
  std::vector<TrackSize> grid_auto_rows;
  std::vector<TrackSize> grid_auto_columns;
  GridAutoFlow grid_auto_flow = GridAutoFlow::Row;
  std::vector<GridArea> grid_template_areas;
  // Names of each line of the explicit grid, line 1 first.
  std::vector<std::vector<std::string>> grid_row_line_names;
  std::vector<std::vector<std::string>> grid_column_line_names;
  Line<GridPlacement> grid_row;
  Line<GridPlacement> grid_column;

  bool operator==(const FullStyle&) const = default;
};

}  // namespace flexgrid
