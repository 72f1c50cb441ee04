/*
 * Turns a stack of many rows into the short run of rows to build plus the space before and after
 * it. One pass has a fixed order: the declaration is checked, lengths are copied into the list,
 * row keys are compared with the previous ones, the scroll offset is corrected by the anchor, and
 * the window is chosen last. The VirtualList carries heights, keys, anchor and window from pass to
 * pass, while the ScrollContext takes the corrected offset back to the caller. When rows change,
 * the anchor has to be found among the old rows before they are replaced, because their tops are
 * gone afterwards.
 */
#include "tarn/el/virtual_stack.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "base/fatal.h"
#include "platform/flexgrid/style.h"
#include "tarn/el/el.h"

namespace tarn {

namespace {

// `measure_virtual_stack` dereferences the scroll pointer right after this check, so a stack
// without a viewport must stop here.
void check_declaration(const VirtualStackInput& in) {
  const ListSpec* spec = in.element.list ? in.element.list->get() : nullptr;
  if (spec && spec->virtualize && !spec->growth) {
    base::fatal(fmt::format(
        "`.virtualize(..)` at {} needs `.growth(GrowthSpec)` on the same element", in.path));
  }
  if (!in.scroll) base::fatal("virtual stack must be inside a scroll viewport");
}

struct StackStyle {
  float padding_top = 0.0f;
  float padding_bottom = 0.0f;
  float gap = 0.0f;
};

// Percent padding stops the program, but a gap that is not in points merely counts as 0. The gap
// applies to flex columns, reversed ones included; a flex row gets 0.
StackStyle stack_style(const El& element) {
  flexgrid::FullStyle full = unpack_layout_style(element.style);
  const flexgrid::Length& top = full.padding.top;
  const flexgrid::Length& bottom = full.padding.bottom;
  if (top.kind() == flexgrid::Length::Percent || bottom.kind() == flexgrid::Length::Percent)
    base::fatal("virtual stack padding must be in points");
  StackStyle s{top.value(), bottom.value(), 0.0f};
  bool column = full.flex_direction == flexgrid::FlexDirection::Column ||
                full.flex_direction == flexgrid::FlexDirection::ColumnReverse;
  if (full.display == flexgrid::Display::Flex && column &&
      full.gap.height.kind() == flexgrid::Length::Points)
    s.gap = full.gap.height.value();
  return s;
}

// A child without a key is named by its position, so an unkeyed first child is "#0". Put another
// unkeyed child in front and that one takes over "#0", along with the height recorded under it.
std::vector<std::string> new_row_keys(const VirtualStackInput& in, const RowBuilder* builder) {
  std::vector<std::string> keys;
  if (builder) {
    if (!in.element.children_list.empty()) {
      base::fatal(fmt::format("`.virtual_rows(..)` at {} builds its own rows; it takes no children",
                              in.path));
    }
    keys.reserve(builder->count);
    for (std::uint64_t i = 0; i < builder->count; ++i)
      keys.push_back(builder->key(i));
    return keys;
  }
  keys.reserve(in.element.children_list.size());
  for (std::size_t i = 0; i < in.element.children_list.size(); ++i) {
    const El& child = in.element.children_list[i];
    keys.push_back(child.key_text ? *child.key_text : fmt::format("#{}", i));
  }
  return keys;
}

// The count is tested first because neither `trust_rows` nor a stable builder overrides it, and
// because `std::equal` reads as many old keys as there are new ones. A stable builder that goes
// from 100 to 101 rows therefore counts as changed.
bool rows_unchanged(const VirtualList& list, const std::vector<std::string>& keys,
                    const RowBuilder* builder, bool trust_rows) {
  if (keys.size() != list.row_count()) return false;
  if (trust_rows) return true;
  if (builder && builder->stable_keys && list.stable_builder == builder->identity) return true;
  return std::equal(keys.begin(), keys.end(), list.row_keys.begin());
}

// The anchor of rows that stay: the first row whose bottom lies below the offset.
std::optional<RowAnchor> first_row_below(const VirtualList& list, float local) {
  RowTopsRead read = list.row_tops();
  std::span<const float> tops = read.tops();
  for (std::size_t r = 0; r < list.row_count(); ++r) {
    // The next row's top includes the gap, so subtracting it gives the end of row r. With padding
    // 8, gap 4 and two rows of 20 the tops are 0, 24 and 48: row 0 ends at 8 + 24 - 4 = 28, and an
    // offset of exactly 28 picks row 1.
    if (local < list.padding_top + tops[r + 1] - list.gap)
      return RowAnchor{list.row_keys[r], list.padding_top + tops[r]};
  }
  return std::nullopt;
}

// Before the rows change: from the first row below the offset, the first row
// whose key survives, while it still starts inside the viewport.
std::optional<RowAnchor> surviving_anchor(const VirtualList& list, float local,
                                          const KeySet& new_keys) {
  RowTopsRead read = list.row_tops();
  std::span<const float> tops = read.tops();
  std::size_t r = 0;
  while (r < list.row_count() && local >= list.padding_top + tops[r + 1] - list.gap)
    ++r;
  // Vanished rows are passed over, but the first survivor decides: later ones start no higher, so
  // if it lies past the viewport they do too. Offset 100 with a viewport of 50 accepts a top of
  // 149 and refuses 150.
  for (; r < list.row_count(); ++r) {
    if (!new_keys.contains(list.row_keys[r])) continue;
    float top = list.padding_top + tops[r];
    if (local + list.viewport > top) return RowAnchor{list.row_keys[r], top};
    return std::nullopt;
  }
  return std::nullopt;
}

// Heights, measurements and stamps follow their key, so a row that moves from position 3 to 7
// keeps what was recorded at 3. A new key starts with the estimate, no measurement and the given
// generation. Keys must be unique by now, since rebuilding the index stops the program on equal
// ones.
void replace_rows(VirtualList& list, std::vector<std::string> keys, std::uint64_t generation) {
  // These are views into the list's own strings, so they may be used only until `row_keys` is
  // overwritten below.
  std::unordered_map<std::string_view, std::size_t> old_index;
  for (std::size_t i = 0; i < list.row_count(); ++i)
    old_index.emplace(list.row_keys[i], i);
  std::size_t n = keys.size();
  std::vector<float> heights(n, list.estimate);
  std::vector<std::optional<float>> measurements(n);
  std::vector<std::uint64_t> stamps(n, generation);
  bool survivors = false;
  for (std::size_t i = 0; i < n; ++i) {
    auto it = old_index.find(keys[i]);
    if (it == old_index.end()) continue;
    survivors = true;
    heights[i] = list.heights[it->second];
    measurements[i] = list.measurements[it->second];
    stamps[i] = list.stamps[it->second];
  }
  list.row_keys = std::move(keys);
  list.heights = std::move(heights);
  list.measurements = std::move(measurements);
  list.stamps = std::move(stamps);
  list.survivors = survivors;
  list.rows_changed = true;
  list.mark_tops_stale();
  list.rebuild_key_index();
}

// Returns whether the rows were replaced. Either way the list's anchor is overwritten, so none
// from an earlier pass remains.
bool update_rows(const VirtualStackInput& in, VirtualList& list, float local, bool follows,
                 std::vector<std::string>& warnings) {
  const RowBuilder* builder =
      in.element.list && (*in.element.list)->rows ? &*(*in.element.list)->rows : nullptr;
  list.has_builder = builder != nullptr;
  std::vector<std::string> keys = new_row_keys(in, builder);
  bool unchanged = rows_unchanged(list, keys, builder, in.flags.trust_rows);
  // Updated only after the comparison above, which needs the builder of the previous pass.
  list.stable_builder =
      builder && builder->stable_keys ? std::optional(builder->identity) : std::nullopt;
  if (unchanged) {
    list.anchor = follows || list.at_end ? std::nullopt : first_row_below(list, local);
    return false;
  }
  std::unordered_map<std::string, std::size_t> first_row;
  for (std::size_t i = 0; i < keys.size(); ++i)
    first_row.try_emplace(keys[i], i);
  // Renaming changes the repeated keys in place, while the warnings name them as declared. Rows a,
  // b, a give a warning for a with rows 0 and 2.
  std::vector<std::string> original = keys;
  for (std::size_t i : rename_duplicate_keys(keys)) {
    warnings.push_back(fmt::format("duplicate sibling key {} under {} (rows {} and {})",
                                   original[i], in.path, first_row[original[i]], i));
  }
  KeySet present(keys.begin(), keys.end());
  // Must run before `replace_rows`, as it reads the old keys and tops.
  std::optional<RowAnchor> anchor = follows ? std::nullopt : surviving_anchor(list, local, present);
  replace_rows(list, std::move(keys), in.flags.generation);
  list.anchor = std::move(anchor);
  return true;
}

void choose_window(const VirtualStackInput& in, VirtualList& list, float local, bool follows,
                   bool rows_changed) {
  const VirtualStackFlags& f = in.flags;
  if (!f.build_every_row && !f.hold_viewport && f.keep_window && !rows_changed &&
      !list.needs_shift(local, follows)) {
    list.anchor = follows || list.at_end ? std::nullopt
                                         : list.capture_anchor(std::min(local, list.max_offset()));
    // The window is cut to the row count, so its end cannot pass the last row.
    std::size_t n = list.row_count();
    list.set_window(std::min(list.window_start, n), std::min(list.window_end, n));
  } else {
    bool narrow = list.has_builder && !f.hold_viewport && f.allow_narrowing;
    list.update_window(local, follows, narrow ? &list.pinned : nullptr);
  }
  // Comes last so that it overrides the window chosen above.
  if (f.build_every_row) list.set_window(0, list.row_count());
}

// The window's end is exclusive: for [10, 20) row 10 is inside and row 20 outside. A pinned key
// without a row is skipped.
void note_pinned_outside(const VirtualStackInput& in, const VirtualList& list,
                         KeySet& pinned_outside) {
  for (const std::string& key : list.pinned) {
    std::optional<std::size_t> row = list.index_of_key(key);
    if (!row || (*row >= list.window_start && *row < list.window_end)) continue;
    pinned_outside.insert(fmt::format("{}/{}", in.path, key));
  }
}

}  // namespace

std::vector<std::size_t> rename_duplicate_keys(std::vector<std::string>& keys) {
  KeySet seen;
  std::vector<std::size_t> repeats;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (!seen.insert(keys[i]).second) repeats.push_back(i);
  }
  if (repeats.empty()) return repeats;
  // Holds every declared key, later ones included, so a new name cannot hit one of them. For a, a,
  // a#dup1, a the second row finds a#dup1 taken and becomes a#dup2; the last becomes a#dup3.
  KeySet used(keys.begin(), keys.end());
  for (std::size_t i : repeats) {
    std::string renamed;
    for (std::uint64_t n = 1;; ++n) {
      renamed = fmt::format("{}#dup{}", keys[i], n);
      if (!used.contains(renamed)) break;
    }
    used.insert(renamed);
    keys[i] = std::move(renamed);
  }
  return repeats;
}

VirtualStackRows measure_virtual_stack(const VirtualStackInput& in, VirtualList& list,
                                       KeySet& pinned_outside) {
  check_declaration(in);
  ScrollContext& scroll = *in.scroll;
  float extent = std::isfinite(scroll.extent) ? scroll.extent : in.flags.window_height;

  // Estimate, padding and gap are set before the rows are compared, since new rows take the
  // estimate as their height and the anchor search reads the other two.
  list.set_estimate(in.estimate);
  StackStyle style = stack_style(in.element);
  list.padding_top = style.padding_top;
  list.padding_bottom = style.padding_bottom;
  list.set_gap(style.gap);
  list.viewport_path = scroll.viewport_path;
  if (!in.flags.hold_viewport) list.viewport = extent;

  auto [local, follows] = list.scroll_target(scroll.offset, scroll.follows_end);

  VirtualStackRows out;
  bool rows_changed = update_rows(in, list, local, follows, out.duplicate_warnings);

  float shift = list.anchor_offset();
  // While the end is followed, the caller's offset is left alone and only the local one moves. The
  // window below is chosen from the corrected local offset.
  if (!follows) scroll.offset = std::max(0.0f, scroll.offset + shift);
  local = std::max(0.0f, local + shift);

  choose_window(in, list, local, follows, rows_changed);
  note_pinned_outside(in, list, pinned_outside);

  for (std::size_t r = list.window_start; r < list.window_end; ++r)
    out.rows.push_back({r, list.row_keys[r], memo_key_hash(in.path, list.row_keys[r])});
  out.space_before = list.space_before;
  out.space_after = list.space_after;
  return out;
}

}  // namespace tarn
