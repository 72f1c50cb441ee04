#include "tarn/runtime/commit/list_measure.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "platform/flexgrid/style.h"
#include "tarn/el/el.h"
#include "tarn/el/virtual_stack.h"
#include "tarn/memo/key_hash.h"
#include "tarn/memo/scope.h"
#include "tarn/runtime/commit/flatten_cx.h"
#include "tarn/runtime/commit/paths.h"
#include "tarn/runtime/commit/sibling_keys.h"
#include "tarn/runtime/commit/tree_depth.h"
#include "tarn/runtime/key_index/duplicate_warnings.h"
#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/runtime/tree/retained_node.h"
#include "tarn/runtime/virtual_list/table.h"

namespace tarn::commit {
namespace {

// The height a row is taken to have before any row of its list was laid
// out.
constexpr float kRowEstimate = 20.0f;

bool scrolls_vertically(const El& e) {
  return ((e.style.flex_bits >> 6) & 3u) == static_cast<std::uint8_t>(flexgrid::Overflow::Scroll);
}

ScrollState* viewport_state(const ListPassCx& cx, const std::string& viewport_path) {
  if (!cx.scroll_states || !cx.ids) return nullptr;
  const std::optional<std::uint64_t> id = cx.ids->id_by_path.find(viewport_path);
  return id ? cx.scroll_states->find(*id) : nullptr;
}

// A row built by the list's builder carries the stale mark while its
// measured height is not current, so that its node tells the later steps.
std::vector<El> window_rows(El& e, const std::string& path, VirtualList& list,
                            const VirtualStackRows& rows, ListPassCx& cx) {
  std::vector<El> built;
  built.reserve(rows.rows.size());
  const ListSpec& spec = **e.list;
  for (const WindowRow& w : rows.rows) {
    if (spec.rows) {
      El row = build_row({list.row_keys, path, *spec.rows, cx.key_warnings}, w.index);
      if (list.row_needs_measure(w.index, cx.generation)) row.flags |= El::kStaleRow;
      built.push_back(std::move(row));
      continue;
    }
    if (w.index >= e.children_list.size()) base::fatal("list window beyond the list's children");
    built.push_back(std::move(e.children_list[w.index]).key(w.key));
  }
  return built;
}

// One element and its subtree at `path`, which it extends while it is
// walked and leaves as it found it; most rows hold no field, and cost no
// allocation.
void record_fields_at(const El& e, std::string& path, bool inherited, FieldStateTable& table) {
  inherited = inherited || (e.flags & El::kInherited9) != 0;
  if (e.semantics && (*e.semantics)->edit_field && (*e.semantics)->edit_field->active != 0) {
    EditField& copy = table.insert_or_assign(path, *(*e.semantics)->edit_field).first->second;
    if (inherited) copy.active = 0;
  }
  const std::size_t length = path.size();
  std::size_t child = 0;
  const auto visit = [&](const El& c) {
    push_path_segment(path, c.key_text, child++);
    record_fields_at(c, path, inherited, table);
    path.resize(length);
  };
  for (const El& c : e.memo_children())
    visit(c);
  for (const El& c : e.children_list)
    visit(c);
}

// The rows the view gave that the window leaves out go with this pass; the
// states of their active fields stay, by the paths the rows have in the
// window.
void record_rows_left_out(El& e, const std::string& path, const VirtualList& list,
                          const VirtualStackRows& rows, FieldStateTable& table) {
  std::vector<std::uint8_t> in_window(e.children_list.size(), 0);
  for (const WindowRow& w : rows.rows)
    if (w.index < in_window.size()) in_window[w.index] = 1;
  std::string at = path;
  for (std::size_t i = 0; i < e.children_list.size(); ++i) {
    if (in_window[i] != 0) continue;
    El& row = e.children_list[i];
    if (i < list.row_keys.size() && row.key_text != list.row_keys[i])
      row.key_text = list.row_keys[i];
    push_path_segment(at, row.key_text, i);
    record_fields_at(row, at, false, table);
    at.resize(path.size());
  }
}

void expand_list(El& e, const std::string& path, const std::string* scroller, ListPassCx& cx) {
  if (!scroller) base::fatal("virtual stack must be inside a scroll viewport");
  VirtualList& list = cx.lists.list_for(path, *scroller);
  cx.lists.find_entry(path)->row_builder = (*e.list)->rows;
  ScrollState* state = viewport_state(cx, *scroller);
  // The viewport's laid-out height once a pass has measured it.
  ScrollContext scroll{.viewport_path = *scroller,
                       .extent = list.viewport > 0.0f ? list.viewport : NAN,
                       .offset = state ? static_cast<float>(state->y) : 0.0f,
                       .follows_end = state && state->follow_mode == FollowMode::FollowsEnd};
  const float offset = scroll.offset;
  VirtualStackFlags flags;
  flags.generation = cx.generation;
  flags.keep_window = cx.final_pass;
  flags.window_height = cx.window_height;
  VirtualStackRows rows = measure_virtual_stack({e, path, row_estimate(list), &scroll, flags}, list,
                                                cx.lists.pinned_rows_outside());
  // The anchor's correction holds from this frame on.
  if (state && scroll.offset != offset) state->y = scroll.offset;
  for (std::string& line : rows.duplicate_warnings)
    cx.warnings.push_back(std::move(line));
  if (cx.field_states) {
    if ((*e.list)->rows) {
      record_focused_row(*cx.lists.find_entry(path), path, {list.window_start, list.window_end},
                         cx.focus_path, cx.key_warnings, *cx.field_states);
    } else {
      record_rows_left_out(e, path, list, rows, *cx.field_states);
    }
  }
  e.children_list = window_rows(e, path, list, rows, cx);
  e.style.set_padding_top(list.padding_top + rows.space_before);
  e.style.set_padding_bottom(list.padding_bottom + rows.space_after);
  cx.expanded.push_back({path, *scroller});
}

// The path of the element the walk is at, one entry a level, spelled out
// only when a scroll viewport or a list asks for it: most elements are
// neither, and the flatten spells every path again anyway.
class WalkPath {
 public:
  explicit WalkPath(std::string root) : text_(std::move(root)) {}

  void push(const std::optional<std::string>& key, std::size_t child_index) {
    levels_.push_back({&key, child_index, kUnwritten});
  }
  void pop() {
    if (levels_.back().written_at != kUnwritten) text_.resize(levels_.back().written_at);
    levels_.pop_back();
    written_ = std::min(written_, levels_.size());
  }
  // The levels not yet spelled out are the last ones.
  [[nodiscard]] const std::string& text() {
    for (std::size_t i = written_; i < levels_.size(); ++i) {
      levels_[i].written_at = text_.size();
      push_path_segment(text_, *levels_[i].key, levels_[i].child_index);
    }
    written_ = levels_.size();
    return text_;
  }

 private:
  static constexpr std::size_t kUnwritten = static_cast<std::size_t>(-1);
  struct Level {
    const std::optional<std::string>* key;
    std::size_t child_index;
    std::size_t written_at;
  };
  std::string text_;
  std::vector<Level> levels_;
  std::size_t written_ = 0;
};

// Only a scroll viewport keeps a copy of its path, for the lists below it.
void walk(El& e, WalkPath& path, const std::string* scroller, ListPassCx& cx) {
  std::optional<std::string> viewport_path;
  if (scrolls_vertically(e)) scroller = &viewport_path.emplace(path.text());
  if (e.list && (*e.list)->virtualize) expand_list(e, path.text(), scroller, cx);
  for (std::size_t i = 0; i < e.children_list.size(); ++i) {
    El& child = e.children_list[i];
    // A leaf that is no list expands nothing, scrolling or not.
    if (child.children_list.empty() && !(child.list && (*child.list)->virtualize)) continue;
    path.push(child.key_text, i);
    walk(child, path, scroller, cx);
    path.pop();
  }
}

std::optional<std::size_t> node_at(std::span<const RetainedNode> nodes, std::string_view path) {
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].path == path) return i;
  return std::nullopt;
}

float top_of(const RetainedNode& n) {
  return n.laid_rect[1];
}
float height_of(const RetainedNode& n) {
  return n.laid_rect[3] - n.laid_rect[1];
}

void record_row_heights(VirtualList& list, std::span<const RetainedNode> nodes, std::size_t at,
                        std::uint64_t generation) {
  for (std::size_t k = at + 1; k < nodes.size(); ++k) {
    if (nodes[k].parent != at) continue;
    if (!nodes[k].key) base::fatal("a virtual list's row has no key");
    if (std::optional<std::size_t> row = list.index_of_key(*nodes[k].key))
      list.record_height(*row, height_of(nodes[k]), generation);
  }
}

// The offset the list's window must cover, from the viewport's scroll
// state: a viewport that follows its end stays there, any other moves by
// the anchor row's shift, never above 0.
std::pair<float, bool> viewport_target(VirtualList& list, ScrollState* state) {
  if (!state) return list.scroll_target(0.0f, false);
  if (state->follow_mode == FollowMode::FollowsEnd)
    return list.scroll_target(static_cast<float>(state->y), true);
  const float shift = list.anchor_offset();
  if (shift != 0.0f) state->y = std::max(0.0, state->y + shift);
  return list.scroll_target(static_cast<float>(state->y), false);
}

// Whether the window, with the heights just recorded, falls short of the
// viewport at the list's scroll target.
bool window_falls_short(VirtualList& list, ScrollState* state) {
  auto [target, at_end] = viewport_target(list, state);
  const std::size_t n = list.row_count();
  float bottom = 0.0f;
  float window_top = 0.0f;
  {
    RowTopsRead read = list.row_tops();
    std::span<const float> tops = read.tops();
    if (list.window_end > 0) bottom = tops[list.window_end] - list.gap;
    window_top = tops[list.window_start];
  }
  if (at_end) return list.window_start > 0 && list.viewport > std::max(0.0f, bottom - window_top);
  const float t = std::isnan(target) ? list.max_offset() : std::min(list.max_offset(), target);
  return (list.window_start > 0 && t < list.padding_top + window_top) ||
         (list.window_end < n && t + list.viewport > list.padding_top + bottom);
}

bool check_window(ScrollTable* scroll_states, VirtualList& list, const ExpandedList& x,
                  std::span<const RetainedNode> nodes, std::uint64_t generation) {
  std::optional<std::size_t> at = node_at(nodes, x.path);
  if (!at) return false;
  record_row_heights(list, nodes, *at, generation);
  std::optional<std::size_t> scroller = node_at(nodes, x.scroller_path);
  if (!scroller) return false;
  list.viewport = height_of(nodes[*scroller]);
  list.list_offset = std::max(0.0f, top_of(nodes[*at]) - top_of(nodes[*scroller]));
  ScrollState* state = scroll_states ? scroll_states->find(nodes[*scroller].node_id) : nullptr;
  return window_falls_short(list, state);
}

}  // namespace

float row_estimate(const VirtualList& list) {
  double sum = 0.0;
  std::size_t measured = 0;
  // Rows laid out at no height say nothing of the others' height.
  for (const std::optional<float>& height : list.measurements) {
    if (!height || !(*height > 0.0f)) continue;
    sum += static_cast<double>(*height);
    ++measured;
  }
  return measured == 0 ? kRowEstimate : static_cast<float>(sum / static_cast<double>(measured));
}

void expand_lists(El& root, const std::string& root_path, ListPassCx& cx) {
  WalkPath path(root_path);
  walk(root, path, nullptr, cx);
}

El build_row(const RowRequest& request, std::uint64_t row) {
  if (row >= request.rows.count || row >= request.row_keys.size())
    base::fatal("row index beyond the list's rows");
  const std::string& key = request.row_keys[row];
  const std::optional<std::uint64_t> outer =
      memo_set_current(memo_key_hash(request.list_path, key));
  El element = request.rows.build(row);
  memo_set_current(outer);
  const TreeExtent extent = tree_extent(element);
  if (extent.depth > kMaxTreeDepth) {
    dismantle(std::exchange(element, El{}));
    warn_deep_tree(request.warnings, "a list row");
  }
  element = std::move(element).key(key);
  // A row left out is a lone element, and a row whose extent met no level
  // that may repeat a key holds no duplicate.
  if (extent.depth > kMaxTreeDepth || extent.repeating_levels == 0) return element;
  std::vector<KeyWarning> warnings =
      check_sibling_keys(element, concat_path(request.list_path, element.key_text, row));
  if (request.warnings) {
    collect_warning_texts(std::move(warnings), *request.warnings);
  } else if (!warnings.empty()) {
    warn_duplicate_keys(warnings);
  }
  return element;
}

void record_field_states(const El& e, std::string_view parent_path, std::size_t index,
                         bool inherited, FieldStateTable& table) {
  std::string path = concat_path(parent_path, e.key_text, index);
  record_fields_at(e, path, inherited, table);
}

void record_focused_row(const ListEntry& entry, std::string_view list_path, RowRange window,
                        std::optional<std::string_view> focus_path,
                        std::optional<std::vector<std::string>>& warnings, FieldStateTable& table) {
  if (!entry.focused_row || !entry.row_builder || !focus_path) return;
  if (!(focus_path->size() > list_path.size() && focus_path->starts_with(list_path) &&
        (*focus_path)[list_path.size()] == '/'))
    return;
  const std::optional<std::size_t> row = entry.list.index_of_key(*entry.focused_row);
  if (!row || (*row >= window.first && *row < window.end)) return;
  El built = build_row({entry.list.row_keys, list_path, *entry.row_builder, warnings}, *row);
  record_field_states(built, list_path, *row, false, table);
  dismantle(std::move(built));
}

bool check_windows(ScrollTable* scroll_states, VirtualListTable& lists,
                   std::span<const ExpandedList> expanded, std::span<const RetainedNode> nodes,
                   std::uint64_t generation) {
  if (nodes.empty()) return false;
  bool more = false;
  for (const ExpandedList& x : expanded) {
    VirtualList* list = lists.find(x.path);
    if (!list) base::fatal("an expanded list is not registered");
    more = check_window(scroll_states, *list, x, nodes, generation) || more;
  }
  return more;
}

}  // namespace tarn::commit
