#include "tarn/runtime/commit/flatten.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <span>
#include <string_view>
#include <utility>

#include "base/fatal.h"
#include "tarn-layout/store.h"
#include "tarn/a11y/text_direction.h"
#include "tarn/el/el.h"
#include "tarn/el/record_equality.h"
#include "tarn/memo/reuse_record.h"
#include "tarn/runtime/commit/adjust.h"
#include "tarn/runtime/commit/flatten_cx.h"
#include "tarn/runtime/commit/memo_reuse.h"
#include "tarn/runtime/commit/memo_runs.h"
#include "tarn/runtime/commit/paths.h"
#include "tarn/runtime/commit/relayout_root.h"
#include "tarn/runtime/commit/spare_nodes.h"
#include "tarn/runtime/commit/take_over.h"
#include "tarn/runtime/tree/plain_records.h"
#include "tarn/runtime/tree/retained_node.h"
#include "tarn/runtime/tree/retained_tree.h"

namespace tarn::commit {
namespace {

// Revisions are unique across the process, whichever thread builds. A
// thread draws them from the shared counter a block at a time and hands
// them out one by one: one locked add a block rather than one a node. A
// single building thread draws consecutive blocks, so its stamps run on
// without gaps.
constexpr std::uint32_t kRevisionBlock = 4096;
std::atomic<std::uint32_t> revision_counter{1};

struct RevisionBlock {
  std::uint32_t next = 0;
  std::uint32_t end = 0;
};
thread_local RevisionBlock thread_revisions;

// The packed style byte of a column that neither wraps nor clips.
constexpr std::uint8_t kPlainColumn = 1;

ElDirection direction_of(const El& e) {
  return static_cast<ElDirection>((e.flags >> El::kDirectionShift) & 3u);
}

// What the parent's node resolved that each child's flags build on: held
// in the frame, so that no child reads its parent's record back.
struct ParentFlags {
  std::uint8_t inherited_3 = 0;
  std::uint8_t inherited_9 = 0;
  std::uint8_t direction_set = 0;
  bool rtl = false;
};

ParentFlags flags_of(const RetainedNode& parent) {
  return {parent.inherited_3, parent.inherited_9, parent.direction_set, parent.rtl};
}

// What a node hands each of its children, the same for all of them.
struct ParentFrame {
  // The parent's index in the list, checked on entry to the walk: below
  // its root every parent is a node the walk itself added.
  std::optional<std::uint32_t> index;
  // The parent's path, whose text stays where it is while the list grows:
  // a node's lies in a block of path texts, the root's parent's in
  // `cx.path`.
  std::string_view path;
  Inherited inherited;
  // The previous frame's record the parent took over, if any.
  std::optional<std::size_t> taken_from;
  // None at a root.
  ParentFlags flags;
};

bool resolve_rtl(const El& e, const ParentFlags& parent) {
  const bool inherited = parent.rtl;
  switch (direction_of(e)) {
    case ElDirection::Inherit:
      return inherited;
    case ElDirection::LeftToRight:
      return false;
    case ElDirection::RightToLeft:
      return true;
    case ElDirection::FromText:
      switch (text_base_direction(e)) {
        case StrongDirection::LeftToRight:
          return false;
        case StrongDirection::RightToLeft:
          return true;
        case StrongDirection::None:
          break;
      }
      return inherited;
  }
  return inherited;
}

// Answers what the node hands its children.
ParentFlags resolve_flags(const El& e, const ParentFlags& parent, const Inherited& in,
                          RetainedNode& node) {
  const auto bit = [&](std::uint16_t mask) -> std::uint8_t { return (e.flags & mask) != 0; };
  const ParentFlags own{static_cast<std::uint8_t>(bit(El::kPopup) || parent.inherited_3 != 0),
                        static_cast<std::uint8_t>(bit(El::kInherited9) || parent.inherited_9 != 0),
                        static_cast<std::uint8_t>(direction_of(e) != ElDirection::Inherit ||
                                                  parent.direction_set != 0),
                        resolve_rtl(e, parent)};
  node.el_flags = e.flags;
  node.flag_4 = bit(El::kStaleRow);
  node.selection_root = bit(El::kSelectionScope);
  node.inherited_3 = own.inherited_3;
  node.inherited_9 = own.inherited_9;
  node.direction_set = own.direction_set;
  node.rtl = own.rtl;
  node.mode = bit(El::kModeRule) && in.mode == 1 ? 2 : in.mode;
  return own;
}

// A side record passed from an element to the node just made for it, whose
// slots start empty: an empty record leaves the slot unwritten.
// `take_record` leaves the element's slot empty.
template <class T>
void take_record(base::OptRc<T>& slot, base::OptRc<T>& from) {
  if (from) slot = std::move(from);
}

template <class T>
void share_record(base::OptRc<T>& slot, const base::OptRc<T>& from) {
  if (from) slot = from;
}

// The slot takes `with` in place of its own record, which is released
// here: inlined into the walk, the release of each kind of record made the
// step of every node longer than this call makes the step of a node that
// has such a record.
template <class T>
[[gnu::noinline]] void replace_record(base::OptRc<T>& slot, const base::Rc<T>& with) {
  slot = with;
}

bool same_radius(float a, float b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

// A role's name views the role table, which both nodes share unless the
// element names a role of its own: the same view settles it unread.
bool same_role(std::string_view a, std::string_view b) {
  return (a.data() == b.data() && a.size() == b.size()) || a == b;
}

// Whether two flattened nodes at one path declare the same: everything the
// flatten resolved for them beyond their place in the list, the list
// declaration by identity.
bool same_declaration(const RetainedNode& a, const RetainedNode& b) {
  return a.key == b.key && same_role(a.role, b.role) && a.el_flags == b.el_flags &&
         a.flag_4 == b.flag_4 && a.inherited_3 == b.inherited_3 && a.inherited_9 == b.inherited_9 &&
         a.direction_set == b.direction_set && a.rtl == b.rtl && a.mode == b.mode &&
         a.spring_duration == b.spring_duration && a.spring_bounce == b.spring_bounce &&
         same_radius(a.radius, b.radius) && a.aux_factor == b.aux_factor &&
         a.opacity == b.opacity &&
         (a.list ? b.list && base::Rc<ListSpec>::ptr_eq(*a.list, *b.list) : !b.list) &&
         side_records_equal(a, b, RecordMatch::Content);
}

// Whether a record of the previous list hung from the record the new
// parent took over, or, with none taken over, was a root.
bool hangs_from(const RetainedNode& old, std::optional<std::size_t> parent_taken_from) {
  return old.parent ? parent_taken_from == std::size_t{*old.parent} : !parent_taken_from;
}

// Fetches a record's lines ahead of the walk's reading them. A view's
// lists are small and scattered, and the walk enters each child's subtree
// before the next child: the hardware sees no stream to follow, and each
// element would cost the walk a wait on every line it spans.
template <class T>
void fetch_lines(const T* record) {
  const auto* bytes = reinterpret_cast<const char*>(record);
  for (std::size_t at = 0; at < sizeof(T); at += 64)
    __builtin_prefetch(bytes + at);
}

// The walk over one element, owned or borrowed: an owned element's parts
// are moved into its node, a borrowed one's shared.
class Flattener {
 public:
  Flattener(LayoutStore& store, std::vector<RetainedNode>& list, float scale, FlattenCx& cx)
      : store_(store), list_(list), scale_(scale), cx_(cx), marks_own_(cx.marks_own) {}

  FlattenResult run(const El& e, El* owned, const ParentFrame& parent, std::size_t child_index) {
    fetch_ahead_of_node(e);
    const Inherited& in = parent.inherited;
    std::optional<MemoInputs> inputs;
    if (e.memo || (e.semantics && (*e.semantics)->memo)) inputs = memo_inputs(parent);
    if (inputs) {
      const std::size_t start = list_end(list_, cx_);
      if (const auto slot = memo_reuse_element(e, parent.index, parent.path, child_index, *inputs,
                                               store_, list_, cx_))
        return {*slot, false, carried_boxes_held(start, *slot, parent.taken_from)};
    }
    const std::optional<std::uint64_t> hit = inputs ? memo_hit(e) : std::nullopt;
    const auto index = static_cast<std::uint32_t>(list_end(list_, cx_));
    ResolvedId resolved =
        resolve_node_id(parent.path, {e.key_text, child_index, parent.taken_from}, index, cx_);

    // Made in its place in the list: a node is too large to build aside
    // and move in. The reference lasts until the children are added.
    RetainedNode& node = append_node(list_, cx_);
    const ParentFlags flags = fill_node(node, e, owned, parent);
    if (cx_.edit_fields && holds_edit_field(node)) cx_.edit_fields->push_back(index);
    if (cx_.visits) note_list_visit(*cx_.visits, node, index);
    node.child_index = static_cast<std::uint32_t>(child_index);
    node.path = std::move(resolved.path);
    node.node_id = resolved.id;
    // An owned element's style is adjusted and handed on where it is; a
    // borrowed one's is copied.
    std::optional<PackedStyle> copied;
    PackedStyle& style = owned != nullptr ? owned->style : copied.emplace(e.style);
    // Only a text is measured. The key is a plain value, kept so across the
    // children's walk: an optional one was written in two parts and read
    // back in one, which the processor cannot forward.
    const std::uint64_t measure_key =
        node.text ? prepare_node_text(node, resolved.taken_from) : std::uint64_t{0};
    adjust(node, style);

    const std::size_t mark = store_.child_stack.size();
    const Inherited inherited{in.spring_duration, in.spring_bounce, list_[index].mode,
                              style.flex_bits != kPlainColumn};
    const ParentFrame below{index, list_[index].path, inherited, resolved.taken_from, flags};
    const Below children = flatten_children(e, owned, below);

    // Found again: the list may have grown under the children.
    RetainedNode& built = list_[index];
    const bool secure = built.text && (*built.text)->secure != 0;
    // The read-back enters a subtree only below a node whose box was
    // written: one held above a written node would hide it.
    const std::optional<std::uint32_t> held_slot =
        children.boxes_held ? take_boxes(built, resolved.taken_from, parent.taken_from)
                            : std::nullopt;
    const LayoutStore::Update update = store_.update_node(
        built.node_id, index, std::move(style), built.text.has_value(), measure_key, secure, mark,
        children.changed,
        held_slot ? LayoutStore::KeptBoxes::Held : LayoutStore::KeptBoxes::Unknown);
    store_.hand_over_style(update.index);
    const bool boxes_held =
        held_slot && *held_slot == update.index && no_earlier_write(update.index);
    if (held_slot && !boxes_held) store_.note_box_written(update.index);
    built.layout_index = update.index;
    keep_revision(built, update.same_style, resolved.taken_from);
    if (hit) cx_.memo_runs.push_back({*hit, index, list_end(list_, cx_) - index, *inputs});
    return {update.index, update.changed, boxes_held};
  }

 private:
  // What the element's subtree inherits from above it, as a memo run
  // records it.
  MemoInputs memo_inputs(const ParentFrame& parent) const {
    const Inherited& in = parent.inherited;
    MemoInputs inputs{in.spring_duration, in.spring_bounce, scale_, cx_.tint, in.mode, in.axis};
    inputs.inherited_3 = parent.flags.inherited_3;
    inputs.inherited_9 = parent.flags.inherited_9;
    inputs.rtl = parent.flags.rtl;
    inputs.direction_set = parent.flags.direction_set;
    return inputs;
  }

  // The memo id the element's run is recorded under: its own memo slot's
  // when the element is still what the memo recorded, else its semantics'
  // memo link's when the element matches that recording.
  static std::optional<std::uint64_t> memo_hit(const El& e) {
    if (e.memo && (*e.memo)->valid == 1 && (e.flags & El::kMemoAtChildren) == 0 &&
        memo_reuse_compare(e, **e.memo, true))
      return (*e.memo)->memo_id;
    if (e.semantics) {
      const std::optional<base::Rc<MemoRecord>>& link = (*e.semantics)->memo;
      if (link && (*link)->valid == 1 && memo_reuse_compare(e, **link, false))
        return (*link)->memo_id;
    }
    return std::nullopt;
  }

  // Answers what the node hands its children.
  ParentFlags fill_node(RetainedNode& node, const El& e, El* owned, const ParentFrame& parent) {
    const Inherited& in = parent.inherited;
    node.parent = parent.index;
    // A key past the short-string size is a heap copy; an owned element's
    // is read no more once its node holds it.
    node.key = owned != nullptr ? std::move(owned->key_text) : e.key_text;
    node.role = e.role_name();
    const ParentFlags flags = resolve_flags(e, parent.flags, in, node);
    node.spring_duration = in.spring_duration;
    node.spring_bounce = in.spring_bounce;
    node.radius = e.corner_radius;
    node.aux_factor = e.aux_factor;
    node.opacity = std::isfinite(e.aux_factor) ? std::clamp(e.aux_factor, 0.0f, 1.0f) : 1.0f;
    node.revision = next_revision();
    if (owned != nullptr) {
      take_record(node.text, owned->text);
      take_record(node.handlers, owned->handlers);
      take_record(node.semantics, owned->semantics);
      take_record(node.decor, owned->decor);
      take_record(node.visual, owned->visual);
      take_record(node.extras, owned->extras);
    } else {
      share_record(node.text, e.text);
      share_record(node.handlers, e.handlers);
      share_record(node.semantics, e.semantics);
      share_record(node.decor, e.decor);
      share_record(node.visual, e.visual);
      share_record(node.extras, e.extras);
    }
    // Shared, not moved: the list measure reads the element's declaration.
    share_record(node.list, e.list);
    return flags;
  }

  // The text's preparation: its layout key is the layout node's measure
  // key.
  std::uint64_t prepare_node_text(RetainedNode& node, std::optional<std::size_t> taken_from) {
    const HandedDirection handed =
        node.direction_set == 0
            ? HandedDirection::None
            : (node.rtl ? HandedDirection::RightToLeft : HandedDirection::LeftToRight);
    const bool edit_field = node.semantics && (*node.semantics)->edit_field;
    return prepare_text(*node.text, handed, scale_, edit_field, text_before(taken_from)).layout_key;
  }

  // The tint, border and direction adjustments, then the plain bytes of
  // the records they leave.
  void adjust(RetainedNode& node, PackedStyle& style) {
    if (cx_.tint) apply_tint(node.text, node.visual, *cx_.tint);
    // Only a visual record asks for snapped borders.
    if (node.visual) snap_borders(style, node.decor, node.visual, scale_);
    if (node.rtl) mirror_for_rtl(node.radius, node.decor, node.visual);
    mark_plain_records(node);
  }

  // A node that took over a record hanging from the one its parent took
  // over, in the same direction and not anchored, stands where that record
  // stood until a layout moves its box: it takes the record's boxes, which
  // the read-back may then pass by. The result is the layout slot whose
  // boxes the record held.
  std::optional<std::uint32_t> take_boxes(RetainedNode& node, std::optional<std::size_t> taken_from,
                                          std::optional<std::size_t> parent_taken_from) const {
    if (!taken_from || *taken_from >= cx_.old_nodes.size()) return std::nullopt;
    const RetainedNode& old = cx_.old_nodes[*taken_from];
    if (old.taken != 0 || !hangs_from(old, parent_taken_from) || old.rtl != node.rtl ||
        old.no_mirror != node.no_mirror || old.anchor() != nullptr)
      return std::nullopt;
    node.laid_rect = old.laid_rect;
    node.local_pos = old.local_pos;
    node.size = old.size;
    node.insets = old.insets;
    return old.layout_index;
  }

  // Whether the run the memo reuse just carried from `start` holds the
  // boxes a read-back would give it, so that the read-back may pass it by.
  // Every node of the run is its old record (or a copy), with the boxes the
  // last read-back left it, and the carry keeps its slots unmarked: the
  // stay, the move and the copy alike, where a move to new paths keys the
  // slots again, which marks them. An outcome thrown away gives the boxes
  // back from the placeholders. A node below the root is placed from its
  // own slot and its parent's boxes, so those stand. The root's place
  // follows from its parent's boxes, which stand when the root hung from
  // the record the parent took over and the parent takes that record's
  // boxes over (`take_boxes`, asked only when every child answers held).
  // What else writes the root's box is a layout. This pass's lists each box
  // it moves for the read-back to reach, as the read-back reaches every
  // anchored node; an earlier one of this store frame left a mark that no
  // list holds (`no_earlier_write`). The root's old parent link is where
  // the carry left it: a copy leaves the old record in place, a move its
  // placeholder, and a stay the placeholder that stands for the root in the
  // new list until the pass settles the run.
  bool carried_boxes_held(std::size_t start, std::uint32_t slot,
                          std::optional<std::size_t> parent_taken_from) const {
    const ReuseRecord& run = cx_.moved_runs.back();
    if (run.new_start != start || run.path_unchanged == 0 || run.old_start >= cx_.old_nodes.size())
      return false;
    const RetainedNode& left =
        run.carry == RunCarry::Stayed ? list_[start] : cx_.old_nodes[run.old_start];
    return hangs_from(left, parent_taken_from) && no_earlier_write(slot);
  }

  // Whether no earlier layout of this store frame (a pass measured again,
  // an outcome thrown away) may have written the slot's box: its mark
  // would stand for a box that no layout of this pass lists for the
  // read-back to reach, and held above it, the node would be passed by.
  [[nodiscard]] bool no_earlier_write(std::uint32_t slot) const {
    return marks_own_ || !store_.box_written(slot);
  }

  // The text record the node's taken-over record showed, if any.
  const TextSpec* text_before(std::optional<std::size_t> taken_from) const {
    if (!taken_from || *taken_from >= cx_.old_nodes.size()) return nullptr;
    const base::OptRc<TextSpec>& text = cx_.old_nodes[*taken_from].text;
    return text ? &**text : nullptr;
  }

  // What a node's children tell it, all of them together.
  struct Below {
    bool changed = false;  // a child's layout changed
    bool boxes_held = true;
  };

  // The memo slot's children first, then the element's own, numbered on
  // across both lists.
  Below flatten_children(const El& e, El* owned, const ParentFrame& below) {
    Below all;
    std::size_t child_index = 0;
    flatten_list(e.memo_children(), nullptr, below, all, child_index);
    if (owned != nullptr) {
      flatten_list(owned->children_list, owned->children_list.data(), below, all, child_index);
      // Each child's walk emptied its own list: the elements go now, while
      // they are in cache, rather than in a second walk of the whole tree.
      owned->children_list.clear();
    } else {
      flatten_list(e.children_list, nullptr, below, all, child_index);
    }
    return all;
  }

  // What the walk reads of the node once its record is made: the text
  // record, which the text's preparation hashes, and the first of its own
  // children. Inlined where it is called: as a call of its own, holding
  // nothing but prefetches, GCC took it for a function without effects and
  // dropped it.
  [[gnu::always_inline]] static void fetch_ahead_of_node(const El& e) {
    if (!e.children_list.empty()) fetch_lines(e.children_list.data());
    if (const TextSpec* text = e.text.get()) fetch_lines(text);
  }

  // One list of children, `owned` when the walk may take their parts; the
  // first is fetched by its parent, each other one while the one before it
  // is walked. Inlined: a call once a node, for a push and a count, cost
  // more than its body.
  [[gnu::always_inline]] void flatten_list(std::span<const El> list, El* owned,
                                           const ParentFrame& below, Below& all,
                                           std::size_t& child_index) {
    for (std::size_t k = 0; k < list.size(); ++k) {
      if (k + 1 < list.size()) fetch_lines(&list[k + 1]);
      const FlattenResult r =
          run(list[k], owned != nullptr ? &owned[k] : nullptr, below, child_index);
      store_.push_child(r.slot);
      all.changed = all.changed || r.changed;
      all.boxes_held = all.boxes_held && r.boxes_held;
      ++child_index;
    }
  }

  // A node that declares what the record it took over declared keeps that
  // record's revision, so that what was drawn of it stays; its new closures
  // are the ones the runtime calls.
  void keep_revision(RetainedNode& node, bool same_style,
                     std::optional<std::size_t> taken_from) const {
    if (!same_style || !taken_from || *taken_from >= cx_.old_nodes.size()) return;
    const RetainedNode& before = cx_.old_nodes[*taken_from];
    if (before.revision == 0 || !same_declaration(node, before)) return;
    node.revision = before.revision;
    share_equal_records(node, before);
  }

  // The old node's text, decoration and visual records, equal to the ones
  // the view just built, serve the node instead: what was laid out and
  // drawn of them stays the same record (apply keeps a node's paint track
  // only while its text record is the one it had), and the new records are
  // freed while still in cache.
  static void share_equal_records(RetainedNode& node, const RetainedNode& before) {
    if (node.text && before.text) replace_record(node.text, *before.text);
    if (node.decor && before.decor) replace_record(node.decor, *before.decor);
    if (node.visual && before.visual) replace_record(node.visual, *before.visual);
  }

  LayoutStore& store_;
  std::vector<RetainedNode>& list_;
  float scale_;
  FlattenCx& cx_;
  // Taken once: the walk asks at each node that takes its boxes over.
  bool marks_own_;
};

// What the walk's root hangs from: `cx.path` is its parent's path.
ParentFrame root_frame(std::optional<std::uint32_t> parent, const Inherited& inherited,
                       const std::vector<RetainedNode>& list, const FlattenCx& cx) {
  if (!parent) return {parent, cx.path, inherited, std::nullopt, {}};
  if (*parent >= list_end(list, cx)) base::fatal("flatten: parent index out of range");
  return {parent, cx.path, inherited, std::nullopt, flags_of(list[*parent])};
}

}  // namespace

std::uint32_t next_revision() {
  RevisionBlock& block = thread_revisions;
  if (block.next == block.end) {
    block.next = revision_counter.fetch_add(kRevisionBlock, std::memory_order_relaxed);
    block.end = block.next + kRevisionBlock;
  }
  return block.next++;
}

FlattenResult flatten_into(El element, std::optional<std::uint32_t> parent, std::size_t child_index,
                           const Inherited& inherited, LayoutStore& store,
                           std::vector<RetainedNode>& list, float scale, FlattenCx& cx) {
  return Flattener(store, list, scale, cx)
      .run(element, &element, root_frame(parent, inherited, list, cx), child_index);
}

FlattenResult flatten(const El& element, std::optional<std::uint32_t> parent,
                      std::size_t child_index, const Inherited& inherited, LayoutStore& store,
                      std::vector<RetainedNode>& list, float scale, FlattenCx& cx) {
  return Flattener(store, list, scale, cx)
      .run(element, nullptr, root_frame(parent, inherited, list, cx), child_index);
}

FlattenCx::FlattenCx(CommitState& state, std::span<RetainedNode> old)
    : memo_runs(std::exchange(state.memo.runs, {})),
      moved_runs(std::exchange(state.memo.moved_runs, {})),
      memo_map(state.memo),
      old_nodes(old),
      ids(state.ids),
      old_limit(old.size()),
      tint(state.tint),
      reuse_enabled(state.reuse_enabled),
      paths_new(old.empty() && state.ids.id_by_path.empty()),
      stayed(std::exchange(state.placeholders.held, {})) {
  // A pass leaves pending only what it stayed over itself.
  state.placeholders.pending = {};
  memo_runs.clear();
  moved_runs.clear();
  stayed.reserve(state.memo.entries.size());
  // A steady view carries over about one run an entry.
  shaped_runs.reserve(state.memo.entries.size());
  // A steady tree takes over nearly every old record: one block, not a
  // run of ever larger ones.
  reuse_pairs.reserve(old.size());
  spelled_segment.reserve(64);
}

std::optional<std::size_t> FlattenCx::old_index_of(std::uint64_t id) {
  if (!old_by_id_ && !scanned_) {
    scanned_ = true;
    const auto found = std::ranges::find(old_nodes, id, &RetainedNode::node_id);
    if (found == old_nodes.end()) return std::nullopt;
    return static_cast<std::size_t>(found - old_nodes.begin());
  }
  if (!old_by_id_) old_by_id_.emplace().build(old_nodes);
  return old_by_id_->find(id);
}

// The cache has two slots a node, so that about one id in five finds its
// slot taken; only those go to the map, whose entries are allocated one by
// one, each commit.
void OldIdIndex::build(std::span<const RetainedNode> nodes) {
  const std::size_t length = std::bit_ceil(std::max<std::size_t>(2 * nodes.size(), 16));
  cache_.assign(length, {0, kEmpty});
  map_.clear();
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const std::uint64_t id = nodes[i].node_id;
    auto& entry = cache_[id & (length - 1)];
    if (entry.second == kEmpty) {
      entry = {id, static_cast<std::int64_t>(i)};
    } else if (entry.first != id) {
      map_.try_emplace(id, i);
    }
  }
}

// An id whose slot holds it is found there; one whose slot another id
// took is in the map when it is in the list at all.
std::optional<std::size_t> OldIdIndex::find(std::uint64_t id) const {
  if (!cache_.empty()) {
    const auto& entry = cache_[id & (cache_.size() - 1)];
    if (entry.second == kEmpty) return std::nullopt;
    if (entry.first == id) return static_cast<std::size_t>(entry.second);
  }
  if (const auto it = map_.find(id); it != map_.end()) return it->second;
  return std::nullopt;
}

}  // namespace tarn::commit
