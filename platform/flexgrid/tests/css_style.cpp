/*
 * Turns a string of CSS declarations into a FullStyle, so that layout tests can write their styles
 * as CSS text. parse_css cuts the string into declarations and passes each to apply, which picks
 * the field by property name and sends the value to the parser for its type. The helpers work on
 * string_views into the caller's text and copy the names a style keeps into std::string, so the
 * returned style does not refer to that text. An unknown property or length, a keyword missing
 * from its lookup table or an unreadable number records a non-fatal gtest failure, and parsing
 * goes on with a fallback value.
 */
#include "platform/flexgrid/tests/css_style.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <string>
#include <vector>

namespace flexgrid::testing {
namespace {

// Strips space characters from both ends by narrowing the view; nothing is copied. A view of
// spaces alone comes back empty.
std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ')
    s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ')
    s.remove_suffix(1);
  return s;
}

// Splits at top-level spaces (not inside parentheses).
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  int depth = 0;
  std::size_t start = 0;
  // The loop runs one step past the end and reads a space there, so the last word is flushed by
  // the same branch as the others.
  for (std::size_t i = 0; i <= s.size(); ++i) {
    char c = i < s.size() ? s[i] : ' ';
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ' ' && depth == 0) {
      // In a run of spaces i equals start, so no empty word is added. "1fr  minmax(10px, 2fr)"
      // gives two words, as the space after the comma is at depth 1.
      if (i > start) out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// from_chars leaves v untouched when it finds no number, so a failed parse returns 0 after
// recording the failure. The check has to be a non-fatal EXPECT: gtest's ASSERT macros return
// without a value and do not compile in a function returning float.
float number(std::string_view s) {
  float v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  EXPECT_EQ(ec, std::errc()) << "number: " << s;
  return v;
}

Length length(std::string_view s) {
  if (s == "auto") return Length::auto_();
  if (s == "min-content") return Length::min_content();
  if (s == "max-content") return Length::max_content();
  if (s.ends_with("px")) return Length::points(number(s.substr(0, s.size() - 2)));
  // Length holds percentages as fractions, so "50%" is stored as 0.5.
  if (s.ends_with("%")) return Length::percent(number(s.substr(0, s.size() - 1)) / 100);
  if (s.ends_with("fr")) return Length::fr(number(s.substr(0, s.size() - 2)));
  // Zero is the one number accepted without a unit; "5" falls through to the failure below.
  if (s == "0") return Length::points(0);
  ADD_FAILURE() << "length: " << s;
  return Length::auto_();
}

TrackSize track(std::string_view s) {
  if (s.starts_with("minmax(")) {
    // "minmax(" has 7 characters and the closing parenthesis is one more, hence size - 8:
    // "minmax(10px, 1fr)" leaves "10px, 1fr".
    std::string_view inner = s.substr(7, s.size() - 8);
    std::size_t comma = inner.find(',');
    return {length(trim(inner.substr(0, comma))), length(trim(inner.substr(comma + 1)))};
  }
  if (s.starts_with("fit-content(")) {
    Length l = length(s.substr(12, s.size() - 13));
    // length has already turned a percentage into a fraction, so the value carries over unchanged
    // and just the kind differs: fit-content(50%) becomes FitContentPercent with 0.5.
    Length max = l.kind() == Length::Percent ? Length::fit_content_percent(l.value())
                                             : Length::fit_content_points(l.value());
    return {Length::auto_(), max};
  }
  Length l = length(s);
  // A flexible size may stand only as a track's maximum, so a bare "2fr" gets an auto minimum.
  // Other sizes serve as both minimum and maximum.
  if (l.kind() == Length::Fr) return {Length::auto_(), l};
  return TrackSize::fixed(l);
}

// A track list; `[name ...]` groups name the line before the next track.
std::vector<TrackSize> tracks(std::string_view s,
                              std::vector<std::vector<std::string>>* names = nullptr,
                              std::optional<AutoRepeat>* repeat = nullptr) {
  std::vector<TrackSize> out;
  std::vector<std::string_view> all = words(s);
  for (std::size_t i = 0; i < all.size(); ++i) {
    std::string_view w = all[i];
    if (w.starts_with("[")) {
      // words keeps together what is in parentheses but not in brackets, so "[b c]" arrives as
      // "[b" and "c]". This loop moves the outer index on to the word that closes the group.
      for (; i < all.size(); ++i) {
        std::string_view name = all[i];
        bool last = name.ends_with("]");
        if (name.starts_with("[")) name.remove_prefix(1);
        if (name.ends_with("]")) name.remove_suffix(1);
        if (names != nullptr && !name.empty()) {
          // out.size() is the index of the line before the next track, so the list must reach that
          // entry; lines passed over get empty name lists. In "[a] 10px [b c] 20px" the name a
          // goes to entry 0, b and c to entry 1. A group after the last track names the final
          // line.
          names->resize(std::max(names->size(), out.size() + 1));
          (*names)[out.size()].emplace_back(name);
        }
        if (last) break;
      }
      continue;
    }
    if (w.starts_with("repeat(")) {
      std::string_view inner = w.substr(7, w.size() - 8);
      // The first comma ends the repeat count. Later ones, as in repeat(2, minmax(10px, 1fr)),
      // belong to the track list and are left for the nested call.
      std::size_t comma = inner.find(',');
      std::string_view times = trim(inner.substr(0, comma));
      std::vector<TrackSize> one = tracks(trim(inner.substr(comma + 1)));
      if (times == "auto-fill" || times == "auto-fit") {
        // An automatic repetition adds nothing to the returned list; its place is kept as the
        // number of entries before it. "10px repeat(auto-fill, 20px) 30px" returns 10px and 30px
        // with at = 1.
        if (repeat != nullptr) {
          *repeat = AutoRepeat{times == "auto-fill" ? AutoRepeatKind::Fill : AutoRepeatKind::Fit,
                               static_cast<std::uint16_t>(out.size()), one};
        }
        continue;
      }
      int count = static_cast<int>(number(times));
      // A counted repetition is written out in full: repeat(2, 10px 1fr) adds four tracks, and
      // line names that follow are indexed after them. This i hides the outer one, which stays on
      // the current word.
      for (int i = 0; i < count; ++i)
        out.insert(out.end(), one.begin(), one.end());
    } else {
      out.push_back(track(w));
    }
  }
  return out;
}

bool is_number(std::string_view s) {
  // The first character decides. The minus sign is included so that "-1" is read as a line counted
  // from the end.
  return !s.empty() && (s[0] == '-' || (s[0] >= '0' && s[0] <= '9'));
}

GridPlacement placement(std::string_view s) {
  std::vector<std::string_view> w = words(s);
  // A default GridPlacement has kind Auto.
  if (w.size() == 1 && w[0] == "auto") return {};
  if (w.size() == 2 && w[0] == "span") {
    // "span a" is stored as a named span with number 1, while "span 2" is a plain span over two
    // tracks.
    if (!is_number(w[1])) return {GridPlacement::NamedSpan, 1, std::string(w[1])};
    return GridPlacement::span(static_cast<std::int16_t>(number(w[1])));
  }
  if (!is_number(w[0])) {
    // A name without a number means its first line, so "a" equals "a 1" and "a 2" asks for the
    // second line of that name.
    auto n = static_cast<std::int16_t>(w.size() > 1 ? number(w[1]) : 1);
    return GridPlacement::named(std::string(w[0]), n);
  }
  return GridPlacement::line(static_cast<std::int16_t>(number(w[0])));
}

// grid-template-areas: rows of names in single quotes, each name a
// rectangle.
std::vector<GridArea> areas(std::string_view s) {
  std::vector<GridArea> out;
  int row = 0;
  // Each quoted string is one row. The body moves q to the closing quote, so the next search
  // starts after it; quotes therefore have to come in pairs.
  for (std::size_t q = s.find('\''); q != std::string_view::npos; q = s.find('\'', q + 1)) {
    std::size_t close = s.find('\'', q + 1);
    std::vector<std::string_view> cells = words(s.substr(q + 1, close - q - 1));
    for (std::size_t col = 0; col < cells.size(); ++col) {
      // A dot is an empty cell: it makes no area but still takes up its column.
      if (cells[col] == ".") continue;
      auto it = std::find_if(out.begin(), out.end(),
                             [&](const GridArea& a) { return a.name == cells[col]; });
      auto c = static_cast<int>(col);
      if (it == out.end()) {
        out.push_back({std::string(cells[col]), std::uint16_t(row + 1), std::uint16_t(row + 2),
                       std::uint16_t(c + 1), std::uint16_t(c + 2)});
      } else {
        // Cells are visited row by row from the left, so the first cell of a rectangle is its top
        // left corner and only the ends need to grow. In 'a a' 'b .' the area a ends up with
        // columns 1 to 3 and rows 1 to 2.
        it->row_end = std::max<std::uint16_t>(it->row_end, std::uint16_t(row + 2));
        it->column_end = std::max<std::uint16_t>(it->column_end, std::uint16_t(c + 2));
      }
    }
    ++row;
    q = close;
  }
  return out;
}

Line<GridPlacement> grid_line(std::string_view s) {
  std::size_t slash = s.find('/');
  if (slash == std::string_view::npos) return {placement(trim(s)), {}};
  return {placement(trim(s.substr(0, slash))), placement(trim(s.substr(slash + 1)))};
}

// Shorthand sides: 1 to 4 values in the order top, right, bottom, left.
Rect<Length> sides(std::string_view s) {
  std::vector<std::string_view> w = words(s);
  std::vector<Length> v;
  for (std::string_view x : w)
    v.push_back(length(x));
  // Needs at least one value. Missing sides copy the opposite or the first one: "1px 2px" gives 1
  // for top and bottom, 2 for right and left.
  Length top = v[0];
  Length right = v.size() > 1 ? v[1] : top;
  Length bottom = v.size() > 2 ? v[2] : top;
  Length left = v.size() > 3 ? v[3] : right;
  // Rect takes its sides as left, right, top, bottom, not in CSS order.
  return {left, right, top, bottom};
}

// Shared by the item and content alignments, which differ in their keyword table. An unknown
// keyword records a failure and leaves Normal, with the overflow position read so far.
template <class Keyword>
Alignment<Keyword> alignment(std::string_view s, const std::map<std::string_view, Keyword>& names) {
  Alignment<Keyword> a;
  std::vector<std::string_view> w = words(s);
  if (w.size() == 2) {
    a.overflow = w[0] == "safe" ? OverflowPosition::Safe : OverflowPosition::Unsafe;
    // Dropping the prefix puts the keyword at w[0], where the lookup below expects it with or
    // without a prefix: "safe center" leaves "center".
    w.erase(w.begin());
  }
  auto it = names.find(w[0]);
  if (it == names.end()) {
    ADD_FAILURE() << "alignment: " << s;
    return a;
  }
  a.keyword = it->second;
  return a;
}

ItemAlignment item_alignment(std::string_view s) {
  static const std::map<std::string_view, ItemAlign> names{
      {"normal", ItemAlign::Normal},     {"start", ItemAlign::Start},
      {"end", ItemAlign::End},           {"flex-start", ItemAlign::FlexStart},
      {"flex-end", ItemAlign::FlexEnd},  {"center", ItemAlign::Center},
      {"baseline", ItemAlign::Baseline}, {"stretch", ItemAlign::Stretch}};
  return alignment(s, names);
}

ContentAlignment content_alignment(std::string_view s) {
  static const std::map<std::string_view, ContentAlign> names{
      {"normal", ContentAlign::Normal},
      {"start", ContentAlign::Start},
      {"end", ContentAlign::End},
      {"flex-start", ContentAlign::FlexStart},
      {"flex-end", ContentAlign::FlexEnd},
      {"center", ContentAlign::Center},
      {"stretch", ContentAlign::Stretch},
      {"space-between", ContentAlign::SpaceBetween},
      {"space-around", ContentAlign::SpaceAround},
      {"space-evenly", ContentAlign::SpaceEvenly}};
  return alignment(s, names);
}

// Looks up a whole value in a table of names. An unknown one records a failure and returns the
// enumerator with value 0, which need not be the style's default: for Display it is Block, while
// BoxStyle starts with Flex.
template <class E>
E keyword(std::string_view s, const std::map<std::string_view, E>& names) {
  auto it = names.find(s);
  if (it == names.end()) {
    ADD_FAILURE() << "keyword: " << s;
    return E{};
  }
  return it->second;
}

// Writes one declaration into the style. Declarations arrive in text order and overwrite what is
// there, so a side such as margin-left has to follow the margin shorthand to take effect.
void apply(FullStyle& st, std::string_view prop, std::string_view v) {
  static const std::map<std::string_view, Overflow> overflow{{"visible", Overflow::Visible},
                                                             {"clip", Overflow::Clip},
                                                             {"hidden", Overflow::Hidden},
                                                             {"scroll", Overflow::Scroll}};
  if (prop == "display") {
    // The enum is named explicitly because a template argument cannot be deduced from a braced
    // list; the overflow table above is a typed map, so its call needs no such help.
    st.display = keyword<Display>(v, {{"block", Display::Block},
                                      {"flow-root", Display::FlowRoot},
                                      {"flex", Display::Flex},
                                      {"grid", Display::Grid},
                                      {"none", Display::None}});
  } else if (prop == "position") {
    st.position = keyword<Position>(v, {{"static", Position::Static},
                                        {"relative", Position::Relative},
                                        {"absolute", Position::Absolute}});
  } else if (prop == "box-sizing") {
    st.box_sizing = v == "content-box" ? BoxSizing::ContentBox : BoxSizing::BorderBox;
  } else if (prop == "direction") {
    st.direction = v == "rtl" ? Direction::Rtl : Direction::Ltr;
  } else if (prop == "overflow") {
    st.overflow_x = st.overflow_y = keyword(v, overflow);
  } else if (prop == "width") {
    st.size.width = length(v);
  } else if (prop == "height") {
    st.size.height = length(v);
  } else if (prop == "min-width") {
    st.min_size.width = length(v);
  } else if (prop == "min-height") {
    st.min_size.height = length(v);
  } else if (prop == "max-width") {
    st.max_size.width = length(v);
  } else if (prop == "max-height") {
    st.max_size.height = length(v);
  } else if (prop == "aspect-ratio") {
    std::size_t slash = v.find('/');
    // The ratio is width over height, given as "2" or as "16 / 9", which becomes about 1.78.
    st.aspect_ratio = slash == std::string_view::npos
                          ? number(v)
                          : number(trim(v.substr(0, slash))) / number(trim(v.substr(slash + 1)));
  } else if (prop == "margin") {
    st.margin = sides(v);
  } else if (prop == "margin-left") {
    st.margin.left = length(v);
  } else if (prop == "margin-right") {
    st.margin.right = length(v);
  } else if (prop == "margin-top") {
    st.margin.top = length(v);
  } else if (prop == "margin-bottom") {
    st.margin.bottom = length(v);
  } else if (prop == "padding") {
    st.padding = sides(v);
  } else if (prop == "padding-left") {
    st.padding.left = length(v);
  } else if (prop == "padding-right") {
    st.padding.right = length(v);
  } else if (prop == "padding-top") {
    st.padding.top = length(v);
  } else if (prop == "padding-bottom") {
    st.padding.bottom = length(v);
  } else if (prop == "border-width") {
    st.border = sides(v);
  } else if (prop == "left") {
    st.inset.left = length(v);
  } else if (prop == "right") {
    st.inset.right = length(v);
  } else if (prop == "top") {
    st.inset.top = length(v);
  } else if (prop == "bottom") {
    st.inset.bottom = length(v);
  } else if (prop == "gap") {
    std::vector<std::string_view> w = words(v);
    // The shorthand names the row gap first, and the row gap is the height: "10px 20px" sets
    // height 10 and width 20. A single value serves both.
    st.gap.height = length(w[0]);
    st.gap.width = length(w.size() > 1 ? w[1] : w[0]);
  } else if (prop == "row-gap") {
    st.gap.height = length(v);
  } else if (prop == "column-gap") {
    st.gap.width = length(v);
  } else if (prop == "flex-direction") {
    st.flex_direction =
        keyword<FlexDirection>(v, {{"row", FlexDirection::Row},
                                   {"column", FlexDirection::Column},
                                   {"row-reverse", FlexDirection::RowReverse},
                                   {"column-reverse", FlexDirection::ColumnReverse}});
  } else if (prop == "flex-wrap") {
    st.flex_wrap = keyword<FlexWrap>(v, {{"nowrap", FlexWrap::NoWrap},
                                         {"wrap", FlexWrap::Wrap},
                                         {"wrap-reverse", FlexWrap::WrapReverse}});
  } else if (prop == "flex-grow") {
    st.flex_grow = number(v);
  } else if (prop == "flex-shrink") {
    st.flex_shrink = number(v);
  } else if (prop == "flex-basis") {
    st.flex_basis = length(v);
  } else if (prop == "align-items") {
    st.align_items = item_alignment(v);
  } else if (prop == "align-self") {
    // Assigning fills the optional, so even "normal" here differs from a style that never mentions
    // align-self.
    st.align_self = item_alignment(v);
  } else if (prop == "justify-items") {
    st.justify_items = item_alignment(v);
  } else if (prop == "justify-self") {
    st.justify_self = item_alignment(v);
  } else if (prop == "align-content") {
    st.align_content = content_alignment(v);
  } else if (prop == "justify-content") {
    st.justify_content = content_alignment(v);
  } else if (prop == "grid-template-rows") {
    st.grid_template_rows = tracks(v, &st.grid_row_line_names, &st.grid_template_rows_repeat);
  } else if (prop == "grid-template-columns") {
    st.grid_template_columns =
        tracks(v, &st.grid_column_line_names, &st.grid_template_columns_repeat);
  } else if (prop == "grid-template-areas") {
    st.grid_template_areas = areas(v);
  } else if (prop == "grid-area") {
    GridPlacement name = placement(v);
    // The one placement is used for all four lines, so "a" refers to the name a at the start and
    // end of both axes.
    st.grid_row = st.grid_column = {name, name};
  } else if (prop == "grid-auto-rows") {
    // Implicit tracks have no line names or automatic repetition, so no outputs for them are
    // passed.
    st.grid_auto_rows = tracks(v);
  } else if (prop == "grid-auto-columns") {
    st.grid_auto_columns = tracks(v);
  } else if (prop == "grid-auto-flow") {
    // The value is matched as a whole, so "row dense" must be written with exactly one space.
    st.grid_auto_flow = keyword<GridAutoFlow>(v, {{"row", GridAutoFlow::Row},
                                                  {"column", GridAutoFlow::Column},
                                                  {"row dense", GridAutoFlow::RowDense},
                                                  {"column dense", GridAutoFlow::ColumnDense}});
  } else if (prop == "grid-row") {
    st.grid_row = grid_line(v);
  } else if (prop == "grid-column") {
    st.grid_column = grid_line(v);
  } else {
    ADD_FAILURE() << "property: " << prop;
  }
}

}  // namespace

// Builds a style from declarations separated by semicolons, starting from the FullStyle defaults.
// No property handled by apply touches scrollbar_width, so the value set here holds for every
// parsed style.
FullStyle parse_css(std::string_view css) {
  FullStyle st;
  // Chromium's classic scrollbars.
  st.scrollbar_width = 15.0f;
  while (!css.empty()) {
    std::size_t semi = css.find(';');
    // For the last declaration semi is npos, and substr then takes all that is left; css becomes
    // empty below and ends the loop.
    std::string_view decl = css.substr(0, semi);
    css = semi == std::string_view::npos ? std::string_view{} : css.substr(semi + 1);
    std::size_t colon = decl.find(':');
    // Pieces without a colon are skipped without a failure, which covers the blank left by a
    // trailing "; ".
    if (colon == std::string_view::npos) continue;
    apply(st, trim(decl.substr(0, colon)), trim(decl.substr(colon + 1)));
  }
  return st;
}

}  // namespace flexgrid::testing
