/*
 * Resolves the stored selection against the current tree into byte ranges per element, and turns
 * those ranges into the text a copy yields. `selection_pieces` produces the pieces in ascending
 * node order, and later steps depend on that order: the binary search in `node_selection_range`,
 * the separators in `copy_join_pieces` and the first-and-last test in `copy_handler_element`.
 * `copy_text` runs the whole path: pieces, joined text, then an `on_copy` handler that may replace
 * the result. Nothing here changes the selection store; offsets are bytes, not characters.
 */
#include "tarn/runtime/selection/selection_pieces.h"

#include <algorithm>
#include <utility>

#include "base/utf8.h"
#include "tarn/el/text_copy.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

std::uint64_t text_length(const SelectableView& view, std::uint64_t node) {
  return node_text(view.nodes[node]).size();
}

// The range of a piece of `node`, given where the selection's start and end
// lie; none when it is empty.
std::optional<SelectionPiece> piece_of(const SelectableView& view, std::uint64_t node,
                                       const NodeTextRange& start, const NodeTextRange& end) {
  const std::uint64_t n = text_length(view, node);
  // Both ends carry their offset in `start`. In a 10-byte text, a start at 4 gives [4, 10), an end
  // at 4 gives [0, 4), and a node that is neither end gives [0, 10). Offsets past the text are
  // clamped, so a start at 12 becomes the empty [10, 10) and yields no piece.
  const std::uint64_t lo = node == start.node ? std::min(start.start, n) : 0;
  const std::uint64_t hi = node == end.node ? std::min(end.start, n) : n;
  if (lo >= hi) return std::nullopt;
  return SelectionPiece{node, lo, hi};
}

std::span<const ByteSpan> excluded_of(const TextSpec& spec) {
  if (!spec.extras) return {};
  return (*spec.extras)->copy_excluded;
}

// The first offset no copy-excluded range covers.
std::uint64_t first_copyable(const TextSpec& spec) {
  // Repeats until a full pass moves nothing, so the ranges may touch and come in any order: with
  // [3, 5) then [0, 3), the first pass reaches 3 and the second 5. Each move strictly raises `g`,
  // which ends the loop.
  std::uint64_t g = 0;
  for (bool moved = true; moved;) {
    moved = false;
    for (const ByteSpan& r : excluded_of(spec)) {
      if (r.start <= g && g < r.end) {
        g = r.end;
        moved = true;
      }
    }
  }
  return g;
}

std::uint64_t trailing_newlines(std::string_view text) {
  std::uint64_t k = 0;
  while (k < text.size() && text[text.size() - 1 - k] == '\n')
    ++k;
  return k;
}

// The largest character boundary of `text` not beyond `limit`.
std::uint64_t cut_at(std::string_view text, std::uint64_t limit) {
  // Backs up so that a character is never split: a limit of 2 in "aé", whose second character
  // takes bytes 1 and 2, cuts at 1.
  std::uint64_t at = std::min<std::uint64_t>(limit, text.size());
  while (at > 0 && !base::is_utf8_boundary(text, at))
    --at;
  return at;
}

// The copyable span of a text: what lies between the copy-excluded ranges
// at its start and at its end; the whole text when they cover all of it.
std::pair<std::uint64_t, std::uint64_t> copyable_span(const TextSpec& spec) {
  // In a 10-byte text with [0, 2) and [8, 10) excluded the span is {2, 8}. An excluded range in
  // the middle, touching neither edge, does not narrow it.
  const std::uint64_t n = spec.text.size();
  std::uint64_t f = 0;
  for (bool moved = true; moved;) {
    moved = false;
    for (const ByteSpan& r : excluded_of(spec)) {
      if (f < n && r.start <= f && f < r.end) {
        f = std::min<std::uint64_t>(r.end, n);
        moved = true;
      }
    }
  }
  std::uint64_t m = n;
  for (bool moved = true; moved;) {
    moved = false;
    for (const ByteSpan& r : excluded_of(spec)) {
      if (m > f && r.start < m && m <= r.end) {
        m = std::max<std::uint64_t>(r.start, f);
        moved = true;
      }
    }
  }
  // With everything excluded `f` reaches `n` and no span is left, so the whole text stands in for
  // it.
  if (f < m) return {f, m};
  return {0, n};
}

std::string path_under(std::string_view path, std::string_view base) {
  if (path == base) return {};
  // The slash test keeps a sibling with a longer name from passing as a child: under "a/b",
  // "a/b/c" becomes "c" while "a/bc" comes back whole.
  if (path.size() > base.size() && path.starts_with(base) && path[base.size()] == '/')
    return std::string(path.substr(base.size() + 1));
  return std::string(path);
}

bool holds(std::span<const RetainedNode> nodes, std::uint32_t ancestor, std::uint64_t node) {
  // The walk starts at the node itself, so a node holds itself.
  for (std::optional<std::uint32_t> at = static_cast<std::uint32_t>(node); at;
       at = nodes[*at].parent)
    if (*at == ancestor) return true;
  return false;
}

SelectableRef element_ref_at(std::uint64_t node) {
  return SelectableRef{SelectableRef::Kind::Element, node, 0};
}

Rect window_rect(const RetainedNode& node) {
  // The laid rectangle is stored as two corners, while `Rect` takes an origin and a size: {10, 20,
  // 110, 40} becomes width 100 and height 20.
  const auto& r = node.laid_rect;
  return Rect{r[0], r[1], r[2] - r[0], r[3] - r[1]};
}

// With an end in a row that is not built: the scope's built selectables
// whose place lies between the ends, both included; the unbuilt rows have
// no elements to draw.
std::vector<SelectionPiece> pieces_through_rows(const SelectableView& view,
                                                const SelectionRange& range, SelectableRef anchor,
                                                SelectableRef focus) {
  const std::optional<std::string_view> scope_key = selectable_scope_key(view, anchor);
  if (!scope_key) return {};
  const std::optional<std::uint32_t> scope = selectable_by_key(view, *scope_key);
  if (!scope) return {};
  SelectableOrderKey first = selectable_order_key(view, anchor);
  SelectableOrderKey last = selectable_order_key(view, focus);
  // An unbuilt row has no node index. The largest 64-bit value stands in for it and matches no
  // node in the loop, so `piece_of` trims nothing on that side.
  const auto element_of = [](SelectableRef ref) {
    return ref.kind == SelectableRef::Kind::Element ? ref.index : ~std::uint64_t{0};
  };
  NodeTextRange start{element_of(anchor), range.anchor_offset, 0};
  NodeTextRange end{element_of(focus), range.focus_offset, 0};
  // Keys and offsets must be swapped together, or the offsets would trim the wrong ends of a
  // backward selection.
  if (last < first) {
    std::swap(first, last);
    std::swap(start, end);
  }
  std::vector<SelectionPiece> pieces;
  // Nodes are in tree order, so a scope's subtree is one unbroken run and the first node outside
  // it ends the walk. Places are compared by order key because an end in an unbuilt row has no
  // index to compare.
  for (std::uint64_t i = *scope + 1; i < view.nodes.size() && holds(view.nodes, *scope, i); ++i) {
    if (!selectable_in_scope(view, i, *scope)) continue;
    const SelectableOrderKey at = selectable_order_key(view, element_ref_at(i));
    if (at < first || last < at) continue;
    if (const std::optional<SelectionPiece> piece = piece_of(view, i, start, end))
      pieces.push_back(*piece);
  }
  return pieces;
}

}  // namespace

std::vector<SelectionPiece> selection_pieces(const SelectableView& view,
                                             const SelectionStore& store) {
  const SelectableRef anchor = selection_anchor_ref(view, store);
  if (anchor.none()) return {};
  const SelectableRef focus = selection_focus_ref(view, store, anchor);
  if (focus.none()) return {};
  const SelectionRange& range = *selection_range(store);
  // Both offsets lie in one text here, and a backward drag puts the focus before the anchor, hence
  // the min and max. A range that reaches past the text gives no piece at all, unlike the clamping
  // in `piece_of`.
  if (focus == anchor) {
    if (anchor.kind != SelectableRef::Kind::Element) return {};
    const std::uint64_t lo = std::min(range.anchor_offset, range.focus_offset);
    const std::uint64_t hi = std::max(range.anchor_offset, range.focus_offset);
    if (lo >= hi || text_length(view, anchor.index) < hi) return {};
    return {SelectionPiece{anchor.index, lo, hi}};
  }
  if (anchor.kind == SelectableRef::Kind::Row || focus.kind == SelectableRef::Kind::Row)
    return pieces_through_rows(view, range, anchor, focus);
  NodeTextRange start{anchor.index, range.anchor_offset, 0};
  NodeTextRange end{focus.index, range.focus_offset, 0};
  // The loop below counts upwards from `start.node`, so a backward selection has to be turned
  // round first.
  if (selectable_order_key(view, focus) < selectable_order_key(view, anchor)) std::swap(start, end);
  // The anchor's scope bounds the selection: selectables between the ends that belong to another
  // scope are passed over, and without a live scope a selection across several elements has no
  // pieces.
  const std::optional<std::uint32_t> scope = nearest_scope(view.nodes, anchor.index);
  if (!scope || !node_live(view, *scope)) return {};
  std::vector<SelectionPiece> pieces;
  for (std::uint64_t i = start.node; i <= end.node; ++i) {
    if (!selectable_in_scope(view, i, *scope)) continue;
    if (const std::optional<SelectionPiece> piece = piece_of(view, i, start, end))
      pieces.push_back(*piece);
  }
  return pieces;
}

std::optional<std::uint32_t> selectable_element_index(const SelectableView& view,
                                                      const SelectionStore& store) {
  const SelectableRef anchor = selection_anchor_ref(view, store);
  if (anchor.none()) return std::nullopt;
  // Falls back step by step when the anchor's row is not built: the focus if that is an element,
  // then the element of the scope, and last the list the row belongs to.
  if (anchor.kind == SelectableRef::Kind::Element) return static_cast<std::uint32_t>(anchor.index);
  const SelectableRef focus = selection_focus_ref(view, store, anchor);
  if (focus.kind == SelectableRef::Kind::Element) return static_cast<std::uint32_t>(focus.index);
  if (const std::optional<std::string_view> scope = selectable_scope_key(view, anchor))
    if (const std::optional<std::uint32_t> at = selectable_by_key(view, *scope)) return at;
  return selectable_by_key(view, row_selectable_at(view, anchor).list);
}

std::optional<AnchorRange> anchor_selection_range(const SelectableView& view,
                                                  const SelectionStore& store) {
  const SelectableRef anchor = selection_anchor_ref(view, store);
  if (anchor.none()) return std::nullopt;
  const SelectionRange& range = *selection_range(store);
  const std::string_view path = selectable_key(view, anchor);
  const SelectableRef focus = selection_focus_ref(view, store, anchor);
  // With both ends in one selectable the offsets are only put in order, not clamped to the text.
  if (!range.focus || focus == anchor)
    return AnchorRange{path, std::min(range.anchor_offset, range.focus_offset),
                       std::max(range.anchor_offset, range.focus_offset)};
  const std::uint64_t n = selectable_text(view, anchor).size();
  // A focus that cannot be resolved counts as lying after the anchor. With 12 bytes of text and
  // the anchor at 5, a later focus gives [5, 12) and an earlier one [0, 5).
  const bool anchor_first =
      focus.none() || selectable_order_key(view, anchor) < selectable_order_key(view, focus);
  if (anchor_first) {
    if (range.anchor_offset >= n)
      return AnchorRange{path, range.anchor_offset, range.anchor_offset};
    return AnchorRange{path, range.anchor_offset, n};
  }
  const std::uint64_t to = std::min(range.anchor_offset, n);
  // An anchor at the very start with the focus before it selects nothing in its own text, so the
  // result is an empty range at the anchor's offset, not none.
  if (to == 0) return AnchorRange{path, range.anchor_offset, range.anchor_offset};
  return AnchorRange{path, 0, to};
}

std::optional<NodeTextRange> node_selection_range(std::span<const SelectionPiece> pieces,
                                                  std::uint64_t node) {
  // A binary search, so `pieces` must be sorted by node, as `selection_pieces` returns them.
  const auto found = std::ranges::lower_bound(pieces, node, {}, &SelectionPiece::node);
  if (found == pieces.end() || found->node != node) return std::nullopt;
  return *found;
}

bool elements_side_by_side(std::span<const RetainedNode> nodes, std::uint64_t first,
                           std::uint64_t second) {
  const Rect a = window_rect(nodes[first]);
  const Rect b = window_rect(nodes[second]);
  const float a_right = a.x + a.width;
  const float b_right = b.x + b.width;
  // Half a unit of slack absorbs rounding in the layout. With `a` from y 0 to 20, a `b` starting
  // at 19.8 counts as the next line and one starting at 19 as beside it, provided their widths
  // overlap by no more than the slack.
  return b.y < a.y + a.height - 0.5f && (b.x >= a_right - 0.5f || b_right <= a.x + 0.5f);
}

bool selection_text_join(CopyJoin& join, const TextSpec& spec, std::uint64_t start,
                         std::uint64_t end, std::string_view piece_text, bool side_by_side,
                         std::uint64_t limit) {
  std::string separator;
  if (join.pieces > 0) {
    if (side_by_side) {
      separator = "\t";
    } else {
      const std::uint8_t before = spec.extras ? (*spec.extras)->newlines_before : 0;
      // The larger of the two spacings wins, they are not added up, and there is at least one line
      // break. Newlines already ending the text count towards it: 2 wanted after "a\n" adds only
      // one.
      const std::uint64_t n = std::max<std::uint64_t>({join.newlines_after, before, 1});
      const std::uint64_t k = trailing_newlines(join.text);
      if (n > k) separator.assign(n - k, '\n');
    }
  }
  std::string_view prefix;
  // The prefix belongs to the start of the item. With bytes [0, 2) excluded, a piece starting at
  // 0, 1 or 2 still gets it and one starting at 3 does not.
  if (spec.extras && !(*spec.extras)->copy_prefix.empty() && start < end &&
      start <= first_copyable(spec))
    prefix = (*spec.extras)->copy_prefix;
  if (join.pieces == 0) join.first_prefix = prefix.size();
  // The piece is counted and its spacing recorded before the limit is checked, so this holds for a
  // piece that is left out too.
  ++join.pieces;
  join.newlines_after = spec.extras ? (*spec.extras)->newlines_after : 0;
  const std::uint64_t lead = join.text.size() + separator.size() + prefix.size();
  // The limit covers the whole joined text. With 5 bytes joined and a tab to add, `lead` is 6: a
  // limit of 5 appends nothing, not even the tab, and a limit of 8 leaves room for 2 bytes of the
  // piece. This test also keeps `limit - lead` from wrapping below zero.
  if (limit < lead) return true;
  join.text += separator;
  join.text += prefix;
  if (piece_text.size() <= limit - lead) {
    join.text += piece_text;
    return false;
  }
  join.text += piece_text.substr(0, cut_at(piece_text, limit - lead));
  return true;
}

std::optional<std::string> text_copy_range(const TextSpec& spec, std::uint64_t a, std::uint64_t b) {
  if (spec.no_selection != 0 || a > b || b > spec.text.size()) return std::nullopt;
  const auto outside = [&](const ByteSpan& r) { return r.end <= a || r.start >= b; };
  // The usual case, with nothing left out: the range's text without a
  // second copy.
  if (std::ranges::all_of(excluded_of(spec), outside))
    return text_for_range(spec, static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b));
  std::string out;
  std::uint64_t at = a;
  // Appends the text from `at` up to `to` but does not move `at`; the loop does that. An empty
  // stretch succeeds without adding anything.
  const auto take = [&](std::uint64_t to) {
    if (to <= at) return true;
    std::optional<std::string> part =
        text_for_range(spec, static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(to));
    if (!part) return false;
    out += *part;
    return true;
  };
  // Works forward only, so it relies on the ranges being ordered by start. For "abcdef" with [2,
  // 4) excluded, copying [0, 6) takes "ab", jumps to 4 and takes "ef". A copy starting at 3,
  // inside the range, takes nothing before the jump.
  for (const ByteSpan& r : excluded_of(spec)) {
    if (r.end <= at || outside(r)) continue;
    if (!take(std::min<std::uint64_t>(r.start, b))) return std::nullopt;
    at = std::max<std::uint64_t>(at, r.end);
  }
  if (!take(b)) return std::nullopt;
  return out;
}

std::string copy_join_pieces(std::span<const RetainedNode> nodes,
                             std::span<const SelectionPiece> pieces) {
  CopyJoin join;
  std::optional<std::uint64_t> previous;
  std::uint64_t last_prefix = 0;
  for (const SelectionPiece& piece : pieces) {
    const RetainedNode& node = nodes[piece.node];
    // Pieces skipped here or below never reach the join: they add no separator, and `previous`
    // stays at the last piece that was joined.
    if (!node.text) continue;
    std::optional<std::string> text = text_copy_range(**node.text, piece.start, piece.end);
    if (!text) continue;
    const bool side = previous && elements_side_by_side(nodes, *previous, piece.node);
    const std::uint64_t before = join.text.size();
    // The separator and prefix first; then the text itself, moved in whole
    // when it begins the joined text.
    (void)selection_text_join(join, **node.text, piece.start, piece.end, {}, side, UINT64_MAX);
    // For the first piece this is the prefix alone, as no separator comes before it.
    last_prefix = join.text.size() - before;
    if (join.text.empty()) {
      join.text = *std::move(text);
    } else {
      join.text += *text;
    }
    previous = piece.node;
  }
  // Part of a single list item copies without its bullet.
  if (join.pieces == 1 && last_prefix > 0) join.text.erase(0, join.first_prefix);
  return std::move(join.text);
}

SnapshotPiece selectable_text_range(std::span<const RetainedNode> nodes, std::uint64_t node,
                                    std::uint64_t start, std::uint64_t end,
                                    std::optional<std::uint32_t> base_node) {
  const RetainedNode& n = nodes[node];
  SnapshotPiece piece;
  piece.path = base_node ? path_under(n.path, nodes[*base_node].path) : std::string(n.path);
  piece.key = n.key;
  piece.start = start;
  piece.end = end;
  if (!n.text) return piece;
  const TextSpec& spec = **n.text;
  const std::string_view text = spec.text;
  piece.text_len = text.size();
  // A range that is reversed, too long or splits a character leaves `text` as it was, while path,
  // key and offsets are still filled in.
  if (start <= end && end <= text.size() && base::is_utf8_boundary(text, start) &&
      base::is_utf8_boundary(text, end))
    piece.text = text.substr(start, end - start);
  piece.copy_text = text_copy_range(spec, start, end).value_or(std::string());
  const auto [f, e] = copyable_span(spec);
  // Excluded bytes at the edges need not be selected: with a copyable span of {2, 8}, the range
  // [2, 8) counts as whole and [3, 8) does not.
  piece.whole = end > start && !text.empty() && start <= f && end >= e;
  return piece;
}

std::optional<std::uint32_t> copy_handler_element(std::span<const RetainedNode> nodes,
                                                  std::span<const SelectionPiece> pieces) {
  if (pieces.empty()) return std::nullopt;
  // Testing the first and last piece is enough, because a subtree is one unbroken run in tree
  // order and the others lie between them. A handler on the first piece's element alone is passed
  // over once the selection runs beyond that element.
  for (std::optional<std::uint32_t> at = static_cast<std::uint32_t>(pieces.front().node); at;
       at = nodes[*at].parent) {
    if (nodes[*at].handler_slots().rare_slots().on_copy && holds(nodes, *at, pieces.back().node))
      return at;
  }
  return std::nullopt;
}

std::optional<std::string> copy_text(const SelectableView& view, const SelectionStore& store,
                                     const StatesView& states) {
  const std::vector<SelectionPiece> pieces = selection_pieces(view, store);
  if (pieces.empty()) return std::nullopt;
  std::string joined = copy_join_pieces(view.nodes, pieces);
  if (const std::optional<std::uint32_t> handler = copy_handler_element(view.nodes, pieces)) {
    SelectionSnapshot snapshot;
    for (const SelectionPiece& piece : pieces)
      snapshot.items.push_back(
          selectable_text_range(view.nodes, piece.node, piece.start, piece.end, handler));
    // Copied, not moved, because `joined` is still the answer when the handler returns none.
    snapshot.text = joined;
    snapshot.backward = selection_is_backward(view, store);
    // The handler's own reference keeps it alive through the call.
    const SharedStateFn<std::optional<std::string>(const SelectionSnapshot&)> on_copy =
        *view.nodes[*handler].handler_slots().rare_slots().on_copy;
    // Any string the handler returns is final, even an empty one; only its none falls through to
    // the joined text, where empty means there is nothing to copy.
    if (std::optional<std::string> text = (*on_copy)(states, snapshot)) return text;
  }
  if (joined.empty()) return std::nullopt;
  return joined;
}

}  // namespace tarn
