#include "tarn/runtime/paint/keep/keep.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <numeric>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/fatal.h"
#include "tarn-motion/owner_changes.h"
#include "tarn-motion/scene/scene.h"
#include "tarn-text/context.h"
#include "tarn/env_settings.h"
#include "tarn/memo/reuse_record.h"
#include "tarn/runtime/focus/focus_state.h"
#include "tarn/runtime/focus/modal_record.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/channels.h"
#include "tarn/runtime/motion/growth_rows.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/build/layers.h"
#include "tarn/runtime/paint/content/content_color.h"
#include "tarn/runtime/paint/content/content_cx.h"
#include "tarn/runtime/paint/exit_cache.h"
#include "tarn/runtime/paint/follow_order.h"
#include "tarn/runtime/paint/keep/check_key.h"
#include "tarn/runtime/paint/keep/in_place.h"
#include "tarn/runtime/paint/keep/walk_span.h"
#include "tarn/runtime/paint/paint_cx.h"
#include "tarn/runtime/paint/records/display_list.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/paint/slide.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/window_link/window_state.h"

namespace tarn {

void PaintKeepInputs::take(const GrowthPaint& growth) {
  const std::span<const float> taken[3] = {growth.row_shift, growth.row_extent, growth.row_fade};
  // Defaults of one size hold the same bits: the rows are not read.
  const bool defaults_held =
      at_defaults && growth.at_defaults && values[0].size() == taken[0].size() &&
      values[1].size() == taken[1].size() && values[2].size() == taken[2].size();
  at_defaults = growth.at_defaults;
  if (defaults_held) return;
  // Compared as bytes: the keys read the values' bits, so 0 and -0 differ.
  const auto same = [](const std::vector<float>& held, std::span<const float> now) {
    return held.size() == now.size() &&
           (now.empty() || std::memcmp(held.data(), now.data(), now.size_bytes()) == 0);
  };
  bool changed = false;
  for (int k = 0; k < 3; ++k) {
    if (same(values[k], taken[k])) continue;
    values[k].assign(taken[k].begin(), taken[k].end());
    changed = true;
  }
  if (changed) ++values_stamp;
}

// Two floats a word: each step of the hash waits for the one before, so
// half as many steps take about half the time. A record is hashed at
// each visit of a node that may be kept.
PaintSignature& PaintSignature::add(std::span<const float> values) {
  const auto bits = [](float v) { return std::uint64_t{std::bit_cast<std::uint32_t>(v)}; };
  std::size_t i = 0;
  for (; i + 1 < values.size(); i += 2)
    add(bits(values[i]) | bits(values[i + 1]) << 32);
  if (i < values.size()) add(values[i]);
  return *this;
}

namespace {

KeepKeyTables keep_key_tables(const PaintKeepInputs& in) {
  return {{in.values[0], in.values[1], in.values[2]}, in.layers};
}

// `paint_keep_key`, inlined into the decision of every node.
[[gnu::always_inline]] inline std::uint64_t keep_key(const KeepKeyTables& in, std::uint32_t index) {
  const auto bits = [&](int k) -> std::uint64_t {
    return index < in.values[k].size() ? std::bit_cast<std::uint32_t>(in.values[k][index]) : 0u;
  };
  const std::uint64_t layer = index < in.layers.size() ? in.layers[index] : 0u;
  return base::fx_hash(bits(0) | bits(1) << 32, bits(2), layer);
}

}  // namespace

std::uint64_t paint_keep_key(const PaintCx& px, std::uint32_t index) {
  return keep_key(keep_key_tables(px.paint.keep), index);
}

std::uint64_t paint_signature(const PaintSignature& fields) {
  return fields.value();
}

namespace {

// Whether a text's paint this pass follows from its layout, colour and box
// alone: a long text shapes its paragraphs as they scroll into view and a
// text revealing its words moves by itself, so both are painted every pass.
// Inlined, as the next two, into the checks of every text.
[[gnu::always_inline]] inline bool text_paint_stands(const PaintCx& px, const RetainedNode& node) {
  if (node.measured_text && std::holds_alternative<SharedParagraphs>(*node.measured_text))
    return false;
  const auto& reveals = px.paint.loops.reveals;
  if (reveals.empty()) return true;
  const auto reveal = reveals.find(node.node_id);
  return reveal == reveals.end() || !reveal->second.words;
}

// Whether the builder left node `index` unmarked in `marked`, its third
// keep value by node.
[[gnu::always_inline]] inline bool unmarked(std::uint32_t index, std::span<const float> marked) {
  return index < marked.size() && marked[index] < 0.0f;
}

// What of a node's eligibility its own paint answers, the rest being
// asked of tables most frames hold nothing in. Inlined into the loops over
// the tree, which ask it once a node.
[[gnu::always_inline]] inline bool paint_stands(const PaintCx& px, std::uint32_t index,
                                                std::span<const float> marked) {
  const RetainedNode& node = px.tree.nodes[index];
  if (node.text && !text_paint_stands(px, node)) return false;
  return unmarked(index, marked);
}

}  // namespace

bool paint_keep_eligible(const PaintCx& px, std::uint32_t index,
                         std::span<const std::uint32_t> listed_a,
                         std::span<const std::uint32_t> listed_b) {
  if (std::ranges::find(listed_a, index) != listed_a.end() ||
      std::ranges::find(listed_b, index) != listed_b.end()) {
    return false;
  }
  const PaintKeepInputs& in = px.paint.keep;
  const std::uint64_t id = px.tree.nodes[index].node_id;
  // Most frames hold none of these tables: a node asks them nothing then.
  const auto holds = [id](const auto& table) { return !table.empty() && table.contains(id); };
  if (!in.held_values.empty()) {
    if (auto it = in.held_values.find(id); it != in.held_values.end() && it->second) return false;
  }
  if (holds(in.held_ids[0]) || holds(in.held_ids[1])) return false;
  if (!px.paint.loops.loops.empty() && px.paint.loops.find(id) != nullptr) return false;
  return paint_stands(px, index, in.values[2]);
}

namespace {

// Links answer the pointer with their own colours, and pictures are drawn
// from atlas places that can move, so a text with either is painted anew.
bool plain_text(const TextSpec& spec) {
  if (!spec.extras) return true;
  const TextExtras& x = **spec.extras;
  return x.links.empty() && std::ranges::none_of(x.inline_spans, [](const InlineSpan& s) {
           return s.payload && s.payload->image;
         });
}

// A loop changes the node's paint by itself, from frame to frame.
bool plain_semantics(const Semantics& s) {
  return !s.edit_field && s.scroll == ScrollSetting::None && s.live_bindings.empty() && !s.memo &&
         !s.loop;
}

// Pictures and icons are drawn from atlas places that can move, and
// animated ones change from frame to frame, so they are painted anew; a
// video's player is stepped at every frame that draws it.
bool plain_visual(const ElVisual& v) {
  return !v.gradient && !v.shape && !v.hover_style && v.edge_widths.flag == 0 &&
         v.edge_record.flag == 0 && v.backdrop_blur == 0.0f && !v.image && v.icon == nullptr &&
         !v.video;
}

}  // namespace

// A text-input target is visited every pass: the window host reads the
// area it sets after each frame.
bool is_plain_node(const RetainedNode& node) {
  if (node.semantics && !plain_semantics(**node.semantics)) return false;
  if (node.extras && (*node.extras)->text_input_target != 0) return false;
  if (node.aux_factor != 1.0f) return false;
  if (node.visual && !plain_visual(**node.visual)) return false;
  if (node.decor && (*node.decor)->border_width > 0.0f) return false;
  return !node.text || plain_text(**node.text);
}

}  // namespace tarn

namespace tarn {

namespace {

std::uint64_t float_word(float v) {
  return std::bit_cast<std::uint32_t>(v);
}

static_assert(std::endian::native == std::endian::little,
              "a word read from two floats in memory holds the first in its low half");

// The float pair word `PaintSignature::add` makes of the two floats at
// `offset` in `object`, read at once.
template <class T>
std::uint64_t float_pair_at(const T& object, std::size_t offset) {
  static_assert(std::is_standard_layout_v<T>);
  std::uint64_t word = 0;
  std::memcpy(&word, reinterpret_cast<const std::byte*>(&object) + offset, sizeof word);
  return word;
}

// The words of an aggregate of floats alone, in order.
template <class T>
void add_float_words(PaintSignature& s, const T& floats) {
  static_assert(sizeof(T) % sizeof(std::uint64_t) == 0);
  [&]<std::size_t... K>(std::index_sequence<K...>) {
    (s.add(float_pair_at(floats, K * sizeof(std::uint64_t))), ...);
  }
  (std::make_index_sequence<sizeof(T) / sizeof(std::uint64_t)>{});
}

// Two floats a word: the hash's steps depend on each other, so half as
// many steps take about half the time.
std::uint64_t add_floats(std::uint64_t h, std::initializer_list<float> values) {
  const float* v = values.begin();
  const std::size_t n = values.size();
  std::size_t i = 0;
  for (; i + 1 < n; i += 2)
    h = base::fx_add(h, float_word(v[i]) | float_word(v[i + 1]) << 32);
  if (i < n) h = base::fx_add(h, float_word(v[i]));
  return h;
}

std::uint64_t add_color(std::uint64_t h, const std::optional<Color>& c) {
  if (!c) return base::fx_add(h, 0);
  static_assert(sizeof(Color) == 4 * sizeof(float) && offsetof(Color, g) == sizeof(float) &&
                offsetof(Color, b) == 2 * sizeof(float));
  h = base::fx_add(base::fx_add(h, 1), float_pair_at(*c, 0));
  return base::fx_add(h, float_pair_at(*c, 2 * sizeof(float)));
}

// The live colour and geometry of the node's first four shadows.
std::uint64_t add_shadow_tracks(std::uint64_t h, const PaintCx& px, const RetainedNode& node) {
  const std::size_t shadows =
      node.visual ? std::min<std::size_t>((*node.visual)->shadows.size(), 4) : 0;
  for (std::uint16_t i = 0; i < shadows; ++i) {
    h = add_color(h, px.motion.scene.color(node.node_id, prop_of(MotionChannel::ShadowColor, i)));
    const std::optional<Rect> r =
        px.motion.scene.frame_rect(node.node_id, prop_of(MotionChannel::Shadow, i));
    h = base::fx_add(h, r ? 1 : 0);
    if (r) h = add_floats(h, {r->x, r->y, r->width, r->height});
  }
  return h;
}

// The layout the text of `node` is drawn from and the bytes its ellipsis
// stands for.
[[gnu::always_inline]] inline std::uint64_t add_layout_of_text(std::uint64_t h,
                                                               const RetainedNode& node) {
  const TextLayout* layout =
      node.measured_text ? std::get_if<TextLayout>(&*node.measured_text) : nullptr;
  h = base::fx_hash(h, layout ? reinterpret_cast<std::uintptr_t>(layout->get()) : 0,
                    node.text_generation, node.text_cut ? 1 : 0);
  if (node.text_cut) h = base::fx_hash(h, node.text_cut->start, node.text_cut->end);
  return h;
}

[[gnu::always_inline]] inline std::uint64_t add_text_layout(std::uint64_t h,
                                                            const RetainedNode& node) {
  return node.text ? add_layout_of_text(h, node) : h;
}

// A decoration's hover and press fills, and a press wash, are drawn at the
// strengths of the node's hover and press presences, which its paint
// record does not carry.
std::uint64_t add_state_presences(std::uint64_t h, const Scene& scene, const RetainedNode& node) {
  const bool fills =
      node.decor && ((*node.decor)->hover_fill.a > 0.0f || (*node.decor)->press_fill.a > 0.0f);
  if (!fills && !(node.visual && (*node.visual)->press_wash)) return h;
  for (const MotionChannel channel : {MotionChannel::Hover, MotionChannel::Press}) {
    const std::optional<std::array<float, 2>> v = scene.value(node.node_id, prop_of(channel));
    h = base::fx_add(h, v ? std::uint64_t{1} << 32 | float_word((*v)[0]) : 0);
  }
  return h;
}

std::uint64_t join_row_hash(std::uint64_t own, std::uint64_t scene) {
  return base::fx_add(own, scene);
}

std::size_t flying_count(const PaintCx& px) {
  return static_cast<std::size_t>(std::ranges::count_if(
      px.motion.flights.entries,
      [](const FlightRegistryEntry& e) { return std::holds_alternative<Flight>(e); }));
}

const char* yes_no(bool v) {
  return v ? "true" : "false";
}

// Keep is off while nodes fly or are drawn on top, texts fly, a modal is
// open or the environment turns it off: each draws nodes out of their
// subtree's place. Flying and raised nodes leave nothing worth recording
// for the next frame.
bool keep_switched_off(const PaintCx& px) {
  const std::size_t flying = flying_count(px);
  const bool raise = px.paint.pass.tree_flags.on_top;
  const std::size_t text_flights = px.paint.text_flights.size();
  const bool modal = px.modal.mask.has_value();
  if (flying == 0 && !raise && text_flights == 0 && !modal && px.paint.keep_on) return false;
  KeepState& keep = px.paint.pass.keep;
  const bool out_of_place = flying > 0 || raise;
  keep.reuse_allowed = false;
  keep.last_on = false;
  keep.frame_key = out_of_place ? 1 : 0;
  keep.recording = !out_of_place;
  if (env::paint_keep_log()) {
    std::fprintf(stderr,
                 "tarn: paint keep off: raise %s, text flights %zu, flying %zu, rank false, "
                 "modal %s\n",
                 yes_no(raise), text_flights, flying, yes_no(modal));
  }
  return true;
}

void take_frame_key(const PaintCx& px, KeepFrame& frame) {
  KeepState& keep = px.paint.pass.keep;
  frame.atlas_generation = px.text->atlas.generation;
  const std::uint64_t key = keep_frame_key(px);
  keep.recording = true;
  keep.reuse_allowed = keep.last_on && (key == keep.frame_key || keep.ignore_frame_key) &&
                       !keep.forget && !px.paint.last_display_list.keep.empty();
  keep.forget = false;
  keep.last_on = true;
  keep.frame_key = key;
}

// Last frame's entry of each node in turn: in order while the tree is
// unchanged, through an id map once it is not.
class PreviousEntries {
 public:
  explicit PreviousEntries(const NodeRows<KeepEntry>& last) : last_(last) {}

  std::uint32_t next(std::uint64_t id) {
    // After a pass that recorded nothing, as before the first, no node has
    // an entry: there is no map to build or hash into.
    if (last_.empty()) return kNoKeepEntry;
    if (cursor_ < last_.size() && last_[cursor_].node_id == id)
      return static_cast<std::uint32_t>(cursor_++);
    if (!mapped_) {
      for (std::size_t e = 0; e < last_.size(); ++e)
        ids_.emplace(last_[e].node_id, static_cast<std::uint32_t>(e));
      mapped_ = true;
    }
    const auto found = ids_.find(id);
    if (found == ids_.end()) return kNoKeepEntry;
    cursor_ = found->second + 1u;
    return found->second;
  }

 private:
  const NodeRows<KeepEntry>& last_;
  std::unordered_map<std::uint64_t, std::uint32_t, base::FxIdHash> ids_;
  bool mapped_ = false;
  std::size_t cursor_ = 0;
};

// Closes the open subtrees node `i` (of parent `parent`) lies outside of.
void close_subtrees_before(KeepFrame& frame, std::uint32_t i, std::optional<std::uint32_t> parent) {
  while (!frame.open.empty() && (!parent || frame.open.back() > *parent)) {
    frame.subtree_end[frame.open.back()] = i;
    frame.open.pop_back();
  }
  frame.open.push_back(i);
}

// A subtree is kept only when every node in it is: a node not kept drops
// its ancestors, the open nodes below it, up to one dropped before (whose
// own ancestors were dropped with it). Gives the number dropped.
std::uint32_t drop_open_ancestors(KeepFrame& frame) {
  std::uint32_t dropped = 0;
  for (std::size_t k = frame.open.size() - 1; k-- > 0; ++dropped) {
    std::uint8_t& kept = frame.keep[frame.open[k]];
    if (kept == 0) break;
    kept = 0;
  }
  return dropped;
}

void find_subtree_ends(const PaintCx& px, KeepFrame& frame) {
  const auto n = static_cast<std::uint32_t>(px.tree.nodes.size());
  frame.subtree_end.assign(n, n);
  frame.open.clear();
  for (std::uint32_t i = 0; i < n; ++i)
    close_subtrees_before(frame, i, px.tree.nodes[i].parent);
  frame.open.clear();
}

bool node_fit(const PaintCx& px, std::uint32_t i, std::span<const NodeTextRange> selection) {
  const bool selected =
      std::ranges::any_of(selection, [i](const NodeTextRange& r) { return r.node == i; });
  return !selected && paint_keep_eligible(px, i, {}, {});
}

// How many nodes ahead the decision asks for a node's scene record while
// the scene reports every node changed: the row hash reads it first, and
// it is seldom in the cache. A few changed nodes are not worth asking
// ahead for.
constexpr std::uint32_t kPrefetchAhead = 4;

void prefetch_scene_node(const PaintCx& px, const RetainedNode& node) {
  const Scene& scene = px.motion.scene;
  const std::uint32_t slot = scene.slot_of(node.node_id);
  if (slot != kNone) __builtin_prefetch(&scene.node(slot).record);
}

// The nodes the motion scene reports changed since the last pass. Owners
// are found through the tree's id table; a tree whose table does not
// match its nodes counts every node changed.
void mark_scene_changes(const PaintCx& px, KeepFrame& frame) {
  const OwnerChanges& changes = px.motion.scene.store().owner_changes();
  const RetainedTree& tree = px.tree;
  std::vector<std::uint32_t>& nodes = frame.scene_changed_nodes;
  for (const std::uint32_t i : nodes)
    frame.scene_changed[i] = 0;
  nodes.clear();
  // Every mark is clear, so the table follows the tree's size at the cost
  // of what it grows by, in the frames the tree grows.
  frame.scene_changed.resize(tree.nodes.size(), 0);
  frame.scene_changed_all = changes.all() || tree.node_ids.size() != tree.nodes.size();
  if (frame.scene_changed_all || changes.ids().empty()) return;
  for (const NodeId id : changes.ids()) {
    const std::optional<std::uint32_t> i = node_index_of(tree, id);
    if (!i) continue;
    if (tree.nodes[*i].node_id != id) {
      nodes.clear();
      frame.scene_changed_all = true;
      return;
    }
    nodes.push_back(*i);
  }
  std::ranges::sort(nodes);
  const auto repeated = std::ranges::unique(nodes);
  nodes.erase(repeated.begin(), repeated.end());
  for (const std::uint32_t i : nodes)
    frame.scene_changed[i] = 1;
}

bool scene_changed(const KeepFrame& frame, std::uint32_t i) {
  return frame.scene_changed_all || (i < frame.scene_changed.size() && frame.scene_changed[i] != 0);
}

// The changed nodes in step with the decision's walk over the tree, which
// asks of each node in index order: a node costs one comparison, where a
// read of the table would cost a load.
class ChangedNodes {
 public:
  explicit ChangedNodes(std::span<const std::uint32_t> nodes) : nodes_(nodes) { advance(); }

  // Whether node `i` changed; `i` grows from one call to the next.
  bool take(std::uint32_t i) {
    if (i != next_) return false;
    advance();
    return true;
  }

 private:
  void advance() { next_ = k_ < nodes_.size() ? nodes_[k_++] : ~std::uint32_t{0}; }

  std::span<const std::uint32_t> nodes_;
  std::size_t k_ = 0;
  std::uint32_t next_ = 0;
};

// The node's scene inputs as the last pass hashed them, while neither the
// node nor what the scene holds of it changed since; hashed again else.
std::uint64_t scene_hash_now(const PaintCx& px, std::uint32_t i, const KeepEntry* prev,
                             bool changed) {
  if (prev && prev->generation == px.tree.nodes[i].revision && !changed) return prev->scene_hash;
  return keep_node_scene_hash(px, i);
}

// Whether each node index's builder key is the one the last decision
// read: the keep values are those it read, and neither it nor this
// decision had layer bytes or tables that hold nodes apart.
bool paint_keys_hold(const KeepFrame& frame, const KeepDecisionMark& mark) {
  return frame.decided && frame.decided->calm && mark.calm &&
         frame.decided->inputs_stamp == mark.inputs_stamp && frame.paint_keys.size() == mark.nodes;
}

// A node keeps the answer its last entry holds while it keeps its revision;
// its record is read only when the entry does not answer.
bool keepable_at(const PaintCx& px, std::uint32_t index, std::uint32_t revision,
                 const KeepEntry* prev) {
  return prev && prev->generation == revision ? prev->keepable != 0
                                              : is_plain_node(px.tree.nodes[index]);
}

// What one node's decision reads besides its subtree: the pass's calm and
// selection, the builder's keep tables, and whether the node's builder
// keys still hold.
struct NodeAsk {
  bool calm = false;
  std::span<const NodeTextRange> selection;
  KeepKeyTables keys;
  bool keys_hold = false;
};

// What a node's decision answers of its own output: whether it may be
// copied, and the row hash its entry holds.
struct NodeAnswer {
  bool fit = false;
  std::uint64_t row = 0;
};

// Answers node `i`, its last entry `prev`, from its own inputs, and
// writes the hashes and fit its visit starts from. Inlined, as the next
// two, into the loops over the nodes, which ask it of every node of a new
// tree: the call cost a sixth of its work, and a loop with no last entry
// drops its tests of one.
[[gnu::always_inline]] inline NodeAnswer answer_node(const PaintCx& px, KeepFrame& frame,
                                                     std::uint32_t i, const KeepEntry* prev,
                                                     bool changed, const NodeAsk& ask) {
  const RetainedNode& node = px.tree.nodes[i];
  const bool keepable = keepable_at(px, i, node.revision, prev);
  // A node whose scale settles is drawn again each pass: its raster mode
  // moves on with time alone. A calm pass found none settling.
  const bool settles =
      !ask.calm && !px.paint.scale_settle.empty() && px.paint.scale_settle.contains(node.node_id);
  // A calm pass holds nothing apart: the node's own paint answers.
  const bool own_fit = keepable && (ask.calm ? paint_stands(px, i, ask.keys.values[2])
                                             : node_fit(px, i, ask.selection));
  const std::uint64_t scene = scene_hash_now(px, i, prev, changed);
  if (!ask.keys_hold) frame.paint_keys[i] = keep_key(ask.keys, i);
  // The row hash's inputs outside the motion scene: the builder's marks
  // and the text layout.
  const std::uint64_t row = join_row_hash(add_text_layout(frame.paint_keys[i], node), scene);
  // The walk's entry for the node starts from these hashes: nothing they
  // read changes between here and the node's visit.
  frame.row_hashes[i] = row;
  frame.scene_hashes[i] = scene;
  // Stored last: a byte's store may alias any table, whose start each
  // store before it would then load again.
  frame.own_fit[i] = own_fit ? 1 : 0;
  return {.fit = own_fit && !settles, .row = row};
}

[[gnu::always_inline]] inline void count_answer(KeepCounters& counters, const NodeAnswer& a,
                                                const KeepEntry* prev, std::uint32_t revision) {
  if (!a.fit) {
    ++counters.unfit;
  } else if (!prev) {
    ++counters.fresh;
  } else if (prev->generation != revision) {
    ++counters.rebuilt;
  } else if (prev->row_hash != a.row) {
    ++counters.rows;
  } else {
    ++counters.same;
  }
}

// Decides node `i`: whether its own output may be copied, before its
// parent and subtree are asked.
[[gnu::always_inline]] inline bool decide_node(const PaintCx& px, KeepFrame& frame, std::uint32_t i,
                                               const KeepEntry* prev, bool changed,
                                               const NodeAsk& ask) {
  const RetainedNode& node = px.tree.nodes[i];
  const NodeAnswer a = answer_node(px, frame, i, prev, changed, ask);
  count_answer(px.paint.pass.keep.counters, a, prev, node.revision);
  return a.fit && prev && prev->generation == node.revision &&
         prev->parent_offset == parent_offset(node, i) && prev->row_hash == a.row;
}

// A kept root takes last pass's lists whole, tables and all. Each visited
// node saves its last rows where each kept one would be copied, so rows
// stay in place while at least half the tree is kept.
bool rows_stay_in_place(const PaintCx& px, const KeepFrame& frame, bool in_place,
                        std::uint32_t kept) {
  const std::size_t n = px.tree.nodes.size();
  return in_place && n > 0 && frame.keep[0] == 0 && 2 * std::size_t{kept} >= n &&
         px.paint.pass.keep.reuse_allowed && !follows_paint_order(px);
}

// The last decision's tables by node, as the check of each node reads
// them. Read through the frame, each table's start would be loaded again
// at every node: the list of changed nodes the check grows might, as far
// as the compiler knows, have moved it.
struct DecidedTables {
  std::span<const std::uint64_t> row_hashes;
  std::span<const std::uint64_t> scene_hashes;
  std::span<const std::uint8_t> scene_changed;
  std::span<const std::uint8_t> own_fit;
  std::span<const std::uint64_t> paint_keys;
};

// Whether the last decision's answers stand for the text at `i`, whose
// revision, scene record and last entry stand as that decision found
// them: its fit and row hash also follow from its layout. The revision
// declares the text, which the node is not read for. Inlined into the
// checks' loops, which ask it of every text.
[[gnu::always_inline]] inline bool text_as_decided(const PaintCx& px, const DecidedTables& decided,
                                                   std::uint32_t i, const RetainedNode& node,
                                                   const KeepEntry& prev) {
  const bool own_fit =
      prev.keepable != 0 && text_paint_stands(px, node) && unmarked(i, px.paint.keep.values[2]);
  return own_fit == (decided.own_fit[i] != 0) &&
         join_row_hash(add_layout_of_text(decided.paint_keys[i], node), prev.scene_hash) ==
             decided.row_hashes[i];
}

// What the check of the nodes against the last decision found.
struct NodesSinceDecided {
  // The nodes whose answers do not stand, in index order.
  std::vector<std::uint32_t> changed;
  // The texts that matched their entries, left to ask of their layout, in
  // index order.
  std::vector<std::uint32_t> texts;
  // Beside each of those texts, the layout it holds; empty after the check
  // of every node, which notes none.
  std::vector<TextLayoutKey> text_layouts;
  bool anchored = false;
};

// The layout the text of `node` holds, as add_text_layout and
// text_paint_stands read it.
TextLayoutKey text_layout_key(const RetainedNode& node) {
  TextLayoutKey key{.cut = node.text_cut, .generation = node.text_generation};
  if (!node.measured_text) return key;
  if (const TextLayout* layout = std::get_if<TextLayout>(&*node.measured_text)) {
    key.measured = TextLayoutKey::Measured::Layout;
    key.layout = reinterpret_cast<std::uintptr_t>(layout->get());
  } else {
    key.measured = TextLayoutKey::Measured::Paragraphs;
  }
  return key;
}

// What the check of one node against its last entry found.
enum class NodeCheck : std::uint8_t {
  // At its index stands another node, or the node under another parent.
  Moved,
  // Its revision, scene record or entry differ from what the decision found.
  Changed,
  // A text matching its entry, whose layout is left to ask.
  Text,
  // A node matching its entry.
  Same,
};

// The check of one node, inlined into the passes over the nodes. The
// tables' starts are read once: the passes' writes might, as far as the
// compiler knows, have moved them.
class NodeChecker {
 public:
  explicit NodeChecker(const DecidedTables& decided)
      : scene_changed_(decided.scene_changed.data()),
        row_hashes_(decided.row_hashes.data()),
        scene_hashes_(decided.scene_hashes.data()) {}

  // A node's answers stand while neither its revision nor its scene
  // record changed since the last decision and its entry holds the hashes
  // that decision found; apart from a text's, its fit follows from its
  // revision and the keep values, which both stand. A node keeping its
  // revision declares what its entry noted, which it is not read for.
  [[gnu::always_inline]] NodeCheck check(std::uint32_t i, const RetainedNode& node,
                                         const KeepEntry& prev, bool& anchored) const {
    return check(i, node_check_key(node, i), node, prev, anchored);
  }

  // The same, with what the check reads of the node itself given as `key`:
  // the node is read only for its anchor, once its revision changed.
  [[gnu::always_inline]] NodeCheck check(std::uint32_t i, const NodeCheckKey& key,
                                         const RetainedNode& node, const KeepEntry& prev,
                                         bool& anchored) const {
    if (prev.node_id != key.node_id || prev.parent_offset != key.parent_offset)
      return NodeCheck::Moved;
    if (prev.generation != key.revision) {
      anchored |= node.anchor() != nullptr;
      return NodeCheck::Changed;
    }
    anchored |= (prev.declared & kKeepAnchored) != 0;
    if (scene_changed_[i] != 0 || prev.row_hash != row_hashes_[i] ||
        prev.scene_hash != scene_hashes_[i]) {
      return NodeCheck::Changed;
    }
    return (prev.declared & kKeepText) != 0 ? NodeCheck::Text : NodeCheck::Same;
  }

 private:
  const std::uint8_t* scene_changed_;
  const std::uint64_t* row_hashes_;
  const std::uint64_t* scene_hashes_;
};

// Of the texts `asked`, in index order, those whose layout leaves the
// last decision's answers standing go; the others join the changed nodes
// in index order.
void ask_text_layouts(const PaintCx& px, const DecidedTables& decided,
                      std::span<const KeepEntry> entries, std::span<const std::uint32_t> asked,
                      NodesSinceDecided& out) {
  std::vector<std::uint32_t> changed_texts;
  for (const std::uint32_t i : asked) {
    if (!text_as_decided(px, decided, i, px.tree.nodes[i], entries[i])) changed_texts.push_back(i);
  }
  if (changed_texts.empty()) return;
  std::vector<std::uint32_t> changed;
  changed.reserve(out.changed.size() + changed_texts.size());
  std::ranges::merge(out.changed, changed_texts, std::back_inserter(changed));
  out.changed = std::move(changed);
}

// Checks each node against its last entry, reading the node's check key
// from `key_of`; none when a node stands elsewhere than at its last index
// under its last parent. The pass over every node makes no call, so that
// what it reads of the tables stays in registers: it writes the nodes it
// finds changed, and the texts, to room made for every node. A text is
// asked of its layout as it is found, while its entry is in the cache.
// Kept out of the decision's body, whose other steps would take the
// registers the pass needs.
template <class KeyOf>
[[gnu::noinline]] std::optional<NodesSinceDecided> check_every_node(
    const PaintCx& px, const DecidedTables& decided, std::span<const KeepEntry> entries,
    KeyOf key_of) {
  const std::span<const RetainedNode> nodes = px.tree.nodes;
  const std::size_t n = entries.size();
  const auto room = std::make_unique_for_overwrite<std::uint32_t[]>(2 * n);
  std::uint32_t* const changed = room.get();
  std::uint32_t* const texts = changed + n;
  std::size_t changed_count = 0;
  std::size_t text_count = 0;
  bool anchored = false;
  const NodeChecker checker(decided);
  const RetainedNode* node = nodes.data();
  const KeepEntry* prev = entries.data();
  for (std::uint32_t i = 0; i < n; ++i, ++node, ++prev) {
    switch (checker.check(i, key_of(i, *node), *node, *prev, anchored)) {
      case NodeCheck::Moved:
        return std::nullopt;
      case NodeCheck::Changed:
        changed[changed_count++] = i;
        break;
      case NodeCheck::Text:
        texts[text_count++] = i;
        if (!text_as_decided(px, decided, i, *node, *prev)) changed[changed_count++] = i;
        break;
      case NodeCheck::Same:
        break;
    }
  }
  return NodesSinceDecided{.changed = std::vector(changed, changed + changed_count),
                           .texts = std::vector(texts, texts + text_count),
                           .text_layouts = {},
                           .anchored = anchored};
}

// The check of every node, from the keys the order pass noted where there
// are any of this tree.
std::optional<NodesSinceDecided> nodes_since_decided(const PaintCx& px, const KeepFrame& frame,
                                                     const DecidedTables& decided,
                                                     std::span<const KeepEntry> entries) {
  const std::span<const NodeCheckKey> noted = keep_noted_check_keys(px, frame);
  if (!noted.empty()) {
    const NodeCheckKey* const keys = noted.data();
    return check_every_node(px, decided, entries,
                            [keys](std::uint32_t i, const RetainedNode&) { return keys[i]; });
  }
  return check_every_node(px, decided, entries, [](std::uint32_t i, const RetainedNode& node) {
    return node_check_key(node, i);
  });
}

// The texts a check notes with their layouts, in index order, written
// over the last decision's lists while each lands where that decision
// noted it: a carried text then costs the read of what it held and no
// write, where lists filled afresh would pay a line for every two texts.
// A text landing elsewhere moves the notes to lists of their own. A note
// in place writes only the slot of the text it notes, and no later note
// reads that slot as carried: the slots before the next are of texts
// noted, carried or checked, and a checked text is not read as carried.
class TextNotes {
 public:
  TextNotes(std::vector<std::uint32_t>&& texts, std::vector<TextLayoutKey>&& layouts)
      : last_texts_(std::move(texts)),
        last_layouts_(std::move(layouts)),
        in_place_(last_layouts_.size() == last_texts_.size()) {
    if (!in_place_) reserve();
  }

  // The carried texts at [first, last) of the last lists, each known to
  // hold the layout noted there, which is not read.
  void note_standing(std::size_t first, std::size_t last) {
    if (in_place_ && first != noted_) leave_place();
    if (in_place_) {
      noted_ = last;
      return;
    }
    const auto at = [](const auto& list, std::size_t k) {
      return list.begin() + static_cast<std::ptrdiff_t>(k);
    };
    texts_.insert(texts_.end(), at(last_texts_, first), at(last_texts_, last));
    layouts_.insert(layouts_.end(), at(last_layouts_, first), at(last_layouts_, last));
  }

  // The carried text at `k` of the last lists; gives whether it holds the
  // layout noted there.
  bool note_carried(std::size_t k, const TextLayoutKey& key) {
    const bool same = k < last_layouts_.size() && last_layouts_[k] == key;
    if (in_place_ && k != noted_) leave_place();
    if (in_place_) {
      if (!same) last_layouts_[k] = key;
      ++noted_;
    } else {
      push(last_texts_[k], key);
    }
    return same;
  }

  // The text at node `i`, checked.
  void note_checked(std::uint32_t i, const TextLayoutKey& key) {
    if (in_place_ && (noted_ == last_texts_.size() || last_texts_[noted_] != i)) leave_place();
    if (in_place_) {
      last_layouts_[noted_++] = key;
    } else {
      push(i, key);
    }
  }

  [[nodiscard]] std::span<const std::uint32_t> last_texts() const { return last_texts_; }

  // The notes, handed to `out`.
  void finish(NodesSinceDecided& out) && {
    if (in_place_) {
      last_texts_.resize(noted_);
      last_layouts_.resize(noted_);
      texts_ = std::move(last_texts_);
      layouts_ = std::move(last_layouts_);
    }
    out.texts = std::move(texts_);
    out.text_layouts = std::move(layouts_);
  }

 private:
  void reserve() {
    texts_.reserve(last_texts_.size());
    layouts_.reserve(last_texts_.size());
  }

  void leave_place() {
    in_place_ = false;
    reserve();
    texts_.assign(last_texts_.begin(), last_texts_.begin() + static_cast<std::ptrdiff_t>(noted_));
    layouts_.assign(last_layouts_.begin(),
                    last_layouts_.begin() + static_cast<std::ptrdiff_t>(noted_));
  }

  void push(std::uint32_t i, const TextLayoutKey& key) {
    texts_.push_back(i);
    layouts_.push_back(key);
  }

  std::vector<std::uint32_t> last_texts_;
  std::vector<TextLayoutKey> last_layouts_;
  bool in_place_;
  std::size_t noted_ = 0;
  std::vector<std::uint32_t> texts_;
  std::vector<TextLayoutKey> layouts_;
};

// The first nodes of the runs the commit of the last decision's tree
// carried, each with the parent offset noted beside its run, asked in
// index order.
class LastRoots {
 public:
  explicit LastRoots(const CarriedRuns& carried)
      : run_(carried.runs.data()), end_(run_ + carried.runs.size()) {}

  // Whether node `i` was a run's first with `offset` noted beside it; `i`
  // grows from one call to the next.
  [[nodiscard]] bool noted(std::uint32_t i, std::int32_t offset) {
    while (run_ != end_ && run_->nodes.start < i)
      ++run_;
    return run_ != end_ && run_->nodes.start == i && run_->root_offset == offset;
  }

  // How many of `runs`, from the first on, each starting where the one
  // before it ended and ending by `limit`, were noted one after another
  // alike, each first node with its offset; `runs` start past the nodes
  // asked before, and the next ask lies past them.
  [[nodiscard]] std::size_t alike(std::span<const RootedRun> runs, std::uint32_t limit) {
    const std::uint32_t first = runs.front().nodes.start;
    while (run_ != end_ && run_->nodes.start < first)
      ++run_;
    const auto noted = static_cast<std::size_t>(end_ - run_);
    std::size_t k = 0;
    for (; k < runs.size() && k < noted; ++k) {
      const RootedRun& now = runs[k];
      if (now.nodes.end > limit || now.nodes.start != run_[k].nodes.start ||
          now.root_offset != run_[k].root_offset ||
          (k > 0 && now.nodes.start != runs[k - 1].nodes.end))
        break;
    }
    run_ += k;
    return k;
  }

 private:
  const RootedRun* run_;
  const RootedRun* end_;
};

// The check of `nodes_since_carried` below, a method a step, over the
// places in the nodes, the doubt list and the texts its steps share.
class CarriedCheck {
 public:
  CarriedCheck(const PaintCx& px, const DecidedTables& decided, std::span<const KeepEntry> entries,
               const CarriedRuns& carried, CheckedDecision& last,
               std::span<const std::uint32_t> scene_changed)
      : nodes_(px.tree.nodes),
        entries_(entries),
        n_(static_cast<std::uint32_t>(entries.size())),
        doubt_(nodes_in_doubt(last.redecided, scene_changed)),
        d_(doubt_.begin()),
        layouts_noted_(last.text_layouts.size() == last.texts.size() &&
                       px.paint.loops.reveals.empty()),
        notes_(std::move(last.texts), std::move(last.text_layouts)),
        texts_(notes_.last_texts()),
        t_(texts_.begin()),
        checker_(decided),
        last_roots_(last.carried),
        laid_(layouts_noted_ && carried.laid_texts ? &*carried.laid_texts : nullptr),
        runs_(carried.runs) {
    if (laid_ != nullptr) next_laid_ = laid_->begin();
  }

  // Every node in index order, the carried runs as they stand; none when a
  // node moved.
  std::optional<NodesSinceDecided> run(const PaintCx& px, const DecidedTables& decided) && {
    for (std::size_t r = 0; r < runs_.size(); ++r) {
      if (!check_to(runs_[r].nodes.start)) return std::nullopt;
      skip_to(at_);
      if (const std::size_t stretch = stretch_at(r); stretch > 0) {
        r += stretch - 1;
        at_ = runs_[r].nodes.end;
        note_carried_texts(at_);
        continue;
      }
      if (!walk_run(runs_[r])) return std::nullopt;
    }
    if (!check_to(n_)) return std::nullopt;
    out_.anchored = anchored_;
    std::move(notes_).finish(out_);
    ask_text_layouts(px, decided, entries_, asked_, out_);
    return std::move(out_);
  }

 private:
  static std::vector<std::uint32_t> nodes_in_doubt(std::span<const std::uint32_t> redecided,
                                                   std::span<const std::uint32_t> scene_changed) {
    std::vector<std::uint32_t> doubt;
    doubt.reserve(redecided.size() + scene_changed.size());
    std::ranges::set_union(redecided, scene_changed, std::back_inserter(doubt));
    return doubt;
  }

  // False when node `i` moved.
  bool check(std::uint32_t i) {
    switch (checker_.check(i, nodes_[i], entries_[i], anchored_)) {
      case NodeCheck::Moved:
        return false;
      case NodeCheck::Changed:
        out_.changed.push_back(i);
        break;
      case NodeCheck::Text:
        notes_.note_checked(i, text_layout_key(nodes_[i]));
        asked_.push_back(i);
        break;
      case NodeCheck::Same:
        break;
    }
    return true;
  }

  // Checks every node from `at_` up to `end`, which `at_` then is.
  bool check_to(std::uint32_t end) {
    for (; at_ < end; ++at_) {
      if (!check(at_)) return false;
    }
    return true;
  }

  void skip_to(std::uint32_t i) {
    while (d_ != doubt_.end() && *d_ < i)
      ++d_;
    while (t_ != texts_.end() && *t_ < i)
      ++t_;
  }

  // A run's first node keeps its id, revision and entry; under another
  // parent it stands elsewhere than the entry says, its parent offset
  // noted beside the run as the apply left the tree. The last decision
  // found the entry of a node that was a run's first then too holding the
  // offset noted beside that run, and its pass left the entry so or wrote
  // it from that node, unless it decided the node again, which the doubt
  // lists: an offset noted alike stands with no read of the entry. Nor is
  // an anchor read there: a decision that kept rows in place found no node
  // anchored, and a carried node keeps the extras an anchor lies in.
  bool first_stands(const RootedRun& run) {
    const std::uint32_t i = run.nodes.start;
    if (last_roots_.noted(i, run.root_offset)) return true;
    const KeepEntry& prev = entries_[i];
    anchored_ |= (prev.declared & kKeepAnchored) != 0;
    return prev.parent_offset == run.root_offset;
  }

  // Runs one after another from run `r` on, none holding a node in doubt,
  // each first of which was noted with its offset beside the last
  // decision's runs, are taken at once: each first stands as
  // `first_stands` finds it, no node lies between them to check, and only
  // their texts are asked, as they are of each run.
  std::size_t stretch_at(std::size_t r) {
    return last_roots_.alike(runs_.subspan(r), d_ != doubt_.end() ? *d_ : n_);
  }

  // The nodes of one run: its first as it stands, the nodes in doubt
  // checked, the texts asked.
  bool walk_run(const RootedRun& carried_run) {
    const KeepRange& run = carried_run.nodes;
    if ((d_ == doubt_.end() || *d_ != at_) && !first_stands(carried_run)) return false;
    for (;;) {
      const std::uint32_t next_doubt = d_ != doubt_.end() && *d_ < run.end ? *d_ : run.end;
      note_carried_texts(next_doubt);
      if (next_doubt == run.end) break;
      if (!check(next_doubt)) return false;
      ++d_;
      if (t_ != texts_.end() && *t_ == next_doubt) ++t_;
    }
    at_ = run.end;
    return true;
  }

  // A carried text the commit told no lay-out of since the last apply
  // holds the layout the last decision noted, which is not read: its node
  // is the one that decision read, moved over whole to the same index; a
  // commit's lay-out and its carry of layouts write a text only as they
  // lay it out, the carry passing moved runs by, and the list the commit
  // tells holds every text of every lay-out since that apply; a fill of
  // lazy paragraphs between them writes only texts held as paragraphs,
  // which every lay-out lays out again. With no layouts noted, or a word
  // reveal running, every carried text is asked in full. This is the end
  // of the texts from `t_` on, before `end`, that no lay-out wrote since
  // the last apply; `t_` itself when it was laid out or none is told.
  std::span<const std::uint32_t>::iterator standing_to(std::uint32_t end) {
    if (laid_ == nullptr) return t_;
    while (next_laid_ != laid_->end() && *next_laid_ < *t_)
      ++next_laid_;
    const std::uint32_t stands_to = next_laid_ != laid_->end() ? std::min(end, *next_laid_) : end;
    // A run holds a text or two: a scan finds their end sooner than a
    // search of every text after them.
    auto past = t_;
    while (past != texts_.end() && *past < stands_to)
      ++past;
    return past;
  }

  // The carried texts from `t_` on that lie before `end`, noted in one
  // loop rather than a call each, the standing ones a stretch at a time.
  void note_carried_texts(std::uint32_t end) {
    while (t_ != texts_.end() && *t_ < end) {
      const auto k = static_cast<std::size_t>(t_ - texts_.begin());
      if (const auto past = standing_to(end); past != t_) {
        notes_.note_standing(k, static_cast<std::size_t>(past - texts_.begin()));
        t_ = past;
        continue;
      }
      const bool same = notes_.note_carried(k, text_layout_key(nodes_[*t_]));
      if (!layouts_noted_ || !same) asked_.push_back(*t_);
      ++t_;
    }
  }

  const std::span<const RetainedNode> nodes_;
  const std::span<const KeepEntry> entries_;
  const std::uint32_t n_;
  // The nodes the last decision decided again or the scene changed since.
  const std::vector<std::uint32_t> doubt_;
  std::vector<std::uint32_t>::const_iterator d_;
  const bool layouts_noted_;
  TextNotes notes_;
  const std::span<const std::uint32_t> texts_;
  std::span<const std::uint32_t>::iterator t_;
  const NodeChecker checker_;
  LastRoots last_roots_;
  const std::vector<std::uint32_t>* const laid_;
  std::vector<std::uint32_t>::const_iterator next_laid_{};
  const std::span<const RootedRun> runs_;
  std::uint32_t at_ = 0;
  bool anchored_ = false;
  NodesSinceDecided out_;
  // The texts whose layout is asked in full: those checked, and those
  // carried that hold another layout than the last decision noted.
  std::vector<std::uint32_t> asked_;
};

// The same check, after a commit that carried the runs of `carried` over
// whole from the tree the last decision checked, whose pass kept rows in
// place: a node inside a run holds what it held, so its answers stand
// unless the last decision decided it again or the scene changed it
// since; a run's first node is asked only of its parent, which is new. Of
// the nodes standing only the texts are asked of their layout, which a
// commit lays out again without a new revision; a text holding the layout
// the last decision found it holding is read no further: its entry, its
// tables and the keep values it was asked against stand as that decision
// left them. Every other node is checked.
std::optional<NodesSinceDecided> nodes_since_carried(const PaintCx& px,
                                                     const DecidedTables& decided,
                                                     std::span<const KeepEntry> entries,
                                                     const CarriedRuns& carried,
                                                     CheckedDecision& last,
                                                     std::span<const std::uint32_t> scene_changed) {
  return CarriedCheck(px, decided, entries, carried, last, scene_changed).run(px, decided);
}

// Whether the runs noted as the commit applied are of the pass's tree,
// which changes after the apply only as finished exits leave it, with
// fewer nodes.
bool runs_noted_of_tree(const PaintCx& px, const KeepFrame& frame) {
  return frame.carried.commit == px.commit.count && frame.carried.nodes == px.tree.nodes.size();
}

// Whether the decision may take the runs the commit carried for checked:
// the last decision checked the tree the commit carried them from, and its
// pass kept rows in place.
bool carried_runs_hold(const PaintCx& px, const KeepFrame& frame,
                       const std::optional<CheckedDecision>& last) {
  return last && last->commit + 1 == px.commit.count && !frame.carried.runs.empty() &&
         runs_noted_of_tree(px, frame);
}

// The runs noted of the decision's tree, which it checked, for the next
// decision; `spare`, the last decision's, lends its room to the next note.
CarriedRuns take_noted_runs(const PaintCx& px, KeepFrame& frame, CarriedRuns spare) {
  if (runs_noted_of_tree(px, frame)) {
    std::swap(spare, frame.carried);
  } else {
    spare.runs.clear();
  }
  return spare;
}

// A pass whose tree has the last decision's shape, every node at its last
// index, decides again only the nodes whose inputs changed: every other
// one's hashes, fit and subtree end are those the last decision wrote,
// and its own output may be copied when it was fit. A node kept is one
// whose subtree's nodes all may be, so the ancestors of each node that may
// not are dropped, as the walk over every node would. Gives false, with
// nothing written, when the tree's shape or the tables' sizes differ.
bool redecide_changed_nodes(const PaintCx& px, KeepFrame& frame, const NodeAsk& ask,
                            std::optional<CheckedDecision>& last_checked) {
  const NodeRows<KeepEntry>& last = px.paint.last_display_list.keep;
  const std::span<const RetainedNode> nodes = px.tree.nodes;
  const auto n = static_cast<std::uint32_t>(nodes.size());
  const auto sized = [n](const auto& table) { return table.size() == n; };
  if (!ask.keys_hold || frame.scene_changed_all || n == 0 || last.size() != n ||
      !sized(frame.keep) || !sized(frame.previous) || !sized(frame.subtree_end) ||
      !sized(frame.row_hashes) || !sized(frame.scene_hashes) || !sized(frame.own_fit) ||
      !sized(frame.scene_changed)) {
    return false;
  }
  const DecidedTables decided{frame.row_hashes, frame.scene_hashes, frame.scene_changed,
                              frame.own_fit, frame.paint_keys};
  const std::span<const KeepEntry> entries(last.data(), n);
  const bool carried_from_last = carried_runs_hold(px, frame, last_checked);
  std::optional<NodesSinceDecided> since =
      carried_from_last ? nodes_since_carried(px, decided, entries, frame.carried, *last_checked,
                                              frame.scene_changed_nodes)
                        : nodes_since_decided(px, frame, decided, entries);
  if (!since) return false;
  const std::vector<std::uint32_t>& changed = since->changed;
  const bool in_place = !since->anchored;
  // A decision that left its check found every node at its last index,
  // as `previous` still says.
  if (!last_checked) std::iota(frame.previous.begin(), frame.previous.end(), 0u);
  // Every node's own answer first: the fit of one as decided, which its
  // entry's unchanged hashes leave to be copied.
  std::memcpy(frame.keep.data(), frame.own_fit.data(), n);
  for (const std::uint32_t i : changed)
    frame.keep[i] = decide_node(px, frame, i, &last[i], frame.scene_changed[i] != 0, ask) ? 1 : 0;
  // Then each node that may not be copied drops its ancestors, up to one
  // dropped before, whose own were dropped with it; a node that was not
  // decided again may not be copied only when it is unfit.
  std::uint8_t* const keep = frame.keep.data();
  std::uint32_t kept = n;
  std::uint64_t unfit = 0;
  auto redone = changed.begin();
  for (const void* at = std::memchr(keep, 0, n); at != nullptr;) {
    const auto i = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(at) - keep);
    while (redone != changed.end() && *redone < i)
      ++redone;
    if (redone == changed.end() || *redone != i) ++unfit;
    --kept;
    for (std::optional<std::uint32_t> up = nodes[i].parent; up && keep[*up] != 0;
         up = nodes[*up].parent) {
      keep[*up] = 0;
      --kept;
    }
    at = std::memchr(keep + i + 1, 0, n - i - 1);
  }
  KeepCounters& counters = px.paint.pass.keep.counters;
  counters.unfit += unfit;
  counters.same += n - changed.size() - unfit;
  frame.rows_in_place = rows_stay_in_place(px, frame, in_place, kept);
  CarriedRuns spare = last_checked ? std::move(last_checked->carried) : CarriedRuns{};
  std::vector<UnvisitedRun> last_unvisited;
  std::vector<UnvisitedRun> unvisited;
  if (last_checked) {
    last_unvisited = std::move(last_checked->unvisited);
    unvisited = std::move(last_checked->last_unvisited);
    unvisited.clear();
  }
  frame.checked = CheckedDecision{.commit = px.commit.count,
                                  .redecided = std::move(since->changed),
                                  .texts = std::move(since->texts),
                                  .text_layouts = std::move(since->text_layouts),
                                  .carried = take_noted_runs(px, frame, std::move(spare)),
                                  .carried_from_last = carried_from_last,
                                  .last_unvisited = std::move(last_unvisited),
                                  .unvisited = std::move(unvisited)};
  return true;
}

// The decision's tables for `n` nodes, none kept and none with a last
// entry yet; the node decisions write the rest whole.
void start_decision_tables(KeepFrame& frame, std::uint32_t n) {
  frame.keep.assign(n, 0);
  frame.previous.assign(n, kNoKeepEntry);
  frame.subtree_end.assign(n, n);
  frame.row_hashes.resize_for_overwrite(n);
  frame.scene_hashes.resize_for_overwrite(n);
  frame.own_fit.resize_for_overwrite(n);
  frame.paint_keys.resize_for_overwrite(n);
  frame.open.clear();
}

// Whether node `i`'s scene record changed, `all_changed` while every
// node's did; the record of the node a few ahead is asked for then.
[[gnu::always_inline]] inline bool take_scene_change(const PaintCx& px, bool all_changed,
                                                     ChangedNodes& changed_nodes, std::uint32_t i,
                                                     std::uint32_t n) {
  if (!all_changed) return changed_nodes.take(i);
  if (i + kPrefetchAhead < n) prefetch_scene_node(px, px.tree.nodes[i + kPrefetchAhead]);
  return true;
}

// The subtree end of every node, from the parents the order pass noted
// in its check keys while it read the nodes: a pass over the nodes
// themselves would read a line of each, long out of the cache.
void close_every_subtree(const PaintCx& px, KeepFrame& frame) {
  const auto n = static_cast<std::uint32_t>(px.tree.nodes.size());
  const std::span<const NodeCheckKey> keys = keep_noted_check_keys(px, frame);
  if (keys.empty()) {
    for (std::uint32_t i = 0; i < n; ++i)
      close_subtrees_before(frame, i, px.tree.nodes[i].parent);
    return;
  }
  for (std::uint32_t i = 0; i < n; ++i) {
    const auto offset = static_cast<std::uint32_t>(keys[i].parent_offset);
    close_subtrees_before(frame, i, offset == 0 ? std::nullopt : std::optional(i - offset));
  }
}

// With no last entries, as before the first pass, no node is kept: each
// is decided for the entry its visit writes and the next decision, which
// finds the hashes there, with no entry to find or ancestor to drop. A
// calm pass leaves that to the walk, which decides each node as it notes
// the node's entry, while the node's lines and scene record are in the
// cache: a pass of its own read them a second time, long out of it. The
// walk decides what this pass would: a node's answer reads the node, the
// scene and the builder's keep values, which nothing of the walk changes,
// and the scale-settle table only in a pass that is not calm. With no last
// entries the walk copies nothing, so it notes an entry for every node,
// visited or passed over, and the tables are whole before any decision
// after the walk reads them.
void decide_fresh_nodes(const PaintCx& px, KeepFrame& frame, const NodeAsk& ask) {
  const auto n = static_cast<std::uint32_t>(px.tree.nodes.size());
  start_decision_tables(frame, n);
  if (ask.calm) {
    close_every_subtree(px, frame);
    frame.walk_decision = WalkDecision{.keys = ask.keys, .keys_hold = ask.keys_hold};
  } else {
    const bool all_changed = frame.scene_changed_all;
    ChangedNodes changed_nodes(frame.scene_changed_nodes);
    for (std::uint32_t i = 0; i < n; ++i) {
      close_subtrees_before(frame, i, px.tree.nodes[i].parent);
      const bool changed = take_scene_change(px, all_changed, changed_nodes, i, n);
      decide_node(px, frame, i, nullptr, changed, ask);
    }
  }
  frame.open.clear();
  frame.rows_in_place = false;
}

// A node of a decision left to the walk, as the walk notes its entry. It
// is counted as its entry is written: a node settled in a run the walk
// drops is decided again as its visit notes it. With no last entry,
// whether the scene changed does not enter the answer.
[[gnu::always_inline]] inline void decide_in_walk(const PaintCx& px, KeepFrame& frame,
                                                  std::uint32_t i) {
  if (!frame.walk_decision) return;
  const NodeAsk ask{.calm = true,
                    .selection = {},
                    .keys = frame.walk_decision->keys,
                    .keys_hold = frame.walk_decision->keys_hold};
  answer_node(px, frame, i, nullptr, true, ask);
}

void decide_every_node(const PaintCx& px, KeepFrame& frame, const NodeAsk& ask) {
  const NodeRows<KeepEntry>& last = px.paint.last_display_list.keep;
  if (last.empty()) {
    decide_fresh_nodes(px, frame, ask);
    return;
  }
  const auto n = static_cast<std::uint32_t>(px.tree.nodes.size());
  // One pass finds each node's last entry and subtree end and decides it.
  start_decision_tables(frame, n);
  const bool all_changed = frame.scene_changed_all;
  ChangedNodes changed_nodes(frame.scene_changed_nodes);
  PreviousEntries previous(last);
  // Rows stay in place only while every node's last entry sits at its
  // index. An anchored node reads the bounds of a node the walk may not
  // have visited yet, which rows kept in place would answer from last pass.
  bool in_place = last.size() == n;
  std::uint32_t kept = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const RetainedNode& node = px.tree.nodes[i];
    const bool changed = take_scene_change(px, all_changed, changed_nodes, i, n);
    close_subtrees_before(frame, i, node.parent);
    const std::uint32_t p = previous.next(node.node_id);
    frame.previous[i] = p;
    in_place = in_place && p == i && node.anchor() == nullptr;
    const KeepEntry* prev = p == kNoKeepEntry ? nullptr : &last[p];
    bool keep = decide_node(px, frame, i, prev, changed, ask);
    if (keep && node.parent) {
      const std::uint32_t q = frame.previous[*node.parent];
      keep = q != kNoKeepEntry && q + static_cast<std::uint32_t>(prev->parent_offset) == p;
    }
    frame.keep[i] = keep ? 1 : 0;
    if (keep) {
      ++kept;
    } else {
      kept -= drop_open_ancestors(frame);
    }
  }
  frame.open.clear();
  frame.rows_in_place = rows_stay_in_place(px, frame, in_place, kept);
}

void decide_nodes(const PaintCx& px, KeepFrame& frame, std::span<const NodeTextRange> selection,
                  const KeepDecisionMark& mark, std::optional<CheckedDecision>& last_checked) {
  const NodeAsk ask{.calm = mark.calm,
                    .selection = selection,
                    .keys = keep_key_tables(px.paint.keep),
                    .keys_hold = paint_keys_hold(frame, mark)};
  mark_scene_changes(px, frame);
  if (!redecide_changed_nodes(px, frame, ask, last_checked)) decide_every_node(px, frame, ask);
}

// Rows kept in place: this pass's per-node tables trade places with last
// pass's, which hold every node's rows of last pass at its index, as the
// decision found. A kept subtree's rows are then where a copy would put
// them; every other node is visited, and its visit writes all its rows
// once `keep_save_rows` kept last pass's. Last pass's tables are stale
// from here on, as after a whole take: the keep steps read a visited
// node's last rows from the saved ones, and nothing else reads them.
bool keep_rows_in_place(const PaintCx& px) {
  DisplayList& list = px.paint.display_list;
  DisplayList& last = px.paint.last_display_list;
  const std::size_t n = px.tree.nodes.size();
  const auto sized = [n](const DisplayList& l) {
    return l.keep.size() == n && l.records.size() == n && l.painted_bounds.size() == n &&
           l.paint_scales.size() == n && l.in_view.size() == n;
  };
  if (!sized(list) || !sized(last)) return false;
  std::swap(list.records, last.records);
  std::swap(list.painted_bounds, last.painted_bounds);
  std::swap(list.paint_scales, last.paint_scales);
  std::swap(list.in_view, last.in_view);
  std::swap(list.keep, last.keep);
  return true;
}

// Whether nothing the decision reads outside the nodes' records, the last
// entries, the keep values and the scene is in use: no selection, held
// node, kept layer byte, loop, reveal or settling scale.
bool decision_calm(const PaintCx& px, std::span<const NodeTextRange> selection) {
  const PaintKeepInputs& in = px.paint.keep;
  return selection.empty() && in.held_values.empty() && in.held_ids[0].empty() &&
         in.held_ids[1].empty() && in.layers.empty() && px.paint.loops.loops.empty() &&
         px.paint.loops.reveals.empty() && px.paint.scale_settle.empty();
}

// Calm, with no change in the scene.
bool decision_quiet(const PaintCx& px, bool calm) {
  const OwnerChanges& changes = px.motion.scene.store().owner_changes();
  const RetainedTree& tree = px.tree;
  return calm && !changes.all() && changes.ids().empty() &&
         tree.node_ids.size() == tree.nodes.size();
}

KeepDecisionMark decision_mark(const PaintCx& px, std::span<const NodeTextRange> selection) {
  const bool calm = decision_calm(px, selection);
  return {.summary_stamp = px.tree.summary.stamp,
          .nodes = px.tree.nodes.size(),
          .frame_key = px.paint.pass.keep.frame_key,
          .inputs_stamp = px.paint.keep.values_stamp,
          .calm = calm,
          .quiet = decision_quiet(px, calm)};
}

// The last pass kept every node and nothing its decision read changed, so
// deciding node by node would give what that pass decided, from the same
// entries: the last pass's list is its entries as they were. Its tables
// stand; the walk starts each visited node's entry from its last one's
// hashes, which the decision would have found again.
void take_last_decision(const PaintCx& px, KeepFrame& frame) {
  KeepState& keep = px.paint.pass.keep;
  keep.decision_taken = true;
  keep.counters.same += px.tree.nodes.size();
  frame.hashes_from_last = true;
}

void move_range(KeepRange& r, std::int64_t by) {
  r.start = static_cast<std::uint32_t>(r.start + by);
  r.end = static_cast<std::uint32_t>(r.end + by);
}

// A scope closed inside a recorded subtree may dissolve: its composite
// leaves the list, and the ranges of the open entries after it shrink.
void close_scopes_inside(const PaintCx& px, KeepFrame& frame, std::vector<LayerScope>& layers,
                         std::uint32_t k, PendingCacheLayer* cache) {
  DisplayList& list = px.paint.display_list;
  NodeRows<KeepEntry>& entries = list.keep;
  while (!layers.empty() && layers.back().owner >= k) {
    const std::size_t opening = layers.back().opening;
    const std::size_t before = list.instances.size();
    close_layer_scope(list, layers, cache);
    const std::size_t after = list.instances.size();
    if (after < before) {
      for (std::uint32_t open : frame.open) {
        KeepRange& r = entries[open].instances;
        if (r.start > opening) --r.start;
        if (r.end > opening) --r.end;
      }
    }
    if (after != before + 1) entries[k].fit = 0;
  }
}

void close_one_subtree(const PaintCx& px, KeepFrame& frame, std::vector<LayerScope>& layers,
                       std::uint64_t draw_items, PendingCacheLayer* cache) {
  const std::uint32_t k = frame.open.back();
  close_scopes_inside(px, frame, layers, k, cache);
  frame.open.pop_back();
  DisplayList& list = px.paint.display_list;
  KeepEntry& e = list.keep[k];
  e.instances.end = static_cast<std::uint32_t>(list.instances.size());
  const InputRegions& regions = px.paint.regions;
  e.pointer_regions.end = static_cast<std::uint32_t>(regions.pointer_regions.size());
  e.wheel_regions.end = static_cast<std::uint32_t>(regions.wheel_regions.size());
  e.window_regions.end = static_cast<std::uint32_t>(regions.window_regions.size());
  e.tooltip_regions.end = static_cast<std::uint32_t>(regions.tooltip_regions.size());
  e.help_regions.end = static_cast<std::uint32_t>(regions.help_regions.size());
  e.drawn.end = static_cast<std::uint32_t>(list.drawn.size());
  e.glyph_pages.end = static_cast<std::uint32_t>(list.glyph_pages.size());
  e.draw_items.end = static_cast<std::uint32_t>(draw_items);
  if (const std::optional<std::uint32_t> parent = px.tree.nodes[k].parent)
    list.keep[*parent].fit &= e.fit;
}

// The walk leaves the tree as the keep decision found it, so the subtree
// ends found then still hold. Entries taken whole from the last pass hold
// them already: every node was kept, so each sits at its last index under
// its last parent, and the tree has the last pass's shape.
void set_subtree_ends(const PaintCx& px, KeepFrame& frame) {
  if (frame.took_whole) return;
  NodeRows<KeepEntry>& entries = px.paint.display_list.keep;
  // Rows kept in place: a kept entry sits at its last index among nodes
  // that all do, under the same parents, so the end it holds still holds.
  if (frame.rows_in_place) {
    for (const auto& [i, at] : frame.visited_nodes)
      entries[i].subtree_end = frame.subtree_end[i];
    return;
  }
  // A pass that copied nothing wrote every entry with its end in place.
  const bool sized = frame.subtree_end.size() == entries.size();
  if (sized && px.paint.pass.keep.kept_nodes == 0) return;
  if (!sized) find_subtree_ends(px, frame);
  for (std::size_t i = 0; i < entries.size(); ++i)
    entries[i].subtree_end = frame.subtree_end[i];
}

void write_summary(const PaintCx& px) {
  KeepState& keep = px.paint.pass.keep;
  const KeepCounters& c = keep.counters;
  std::fprintf(stderr,
               "tarn: paint keep: %llu of %zu nodes copied (on: %s; unfit %llu, new %llu, moved "
               "%llu, rebuilt %llu, rows %llu, as they were %llu)\n",
               static_cast<unsigned long long>(keep.kept_nodes), px.tree.nodes.size(),
               yes_no(keep.reuse_allowed), static_cast<unsigned long long>(c.unfit),
               static_cast<unsigned long long>(c.fresh), static_cast<unsigned long long>(c.moved),
               static_cast<unsigned long long>(c.rebuilt), static_cast<unsigned long long>(c.rows),
               static_cast<unsigned long long>(c.same));
  keep.counters = {};
}

template <class T>
void append_range(std::vector<T>& to, const std::vector<T>& from, KeepRange r) {
  to.insert(to.end(), from.begin() + r.start, from.begin() + r.end);
}

template <class Rows>
void copy_rows(Rows& to, const Rows& from, std::size_t at, std::size_t p, std::size_t count) {
  std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(p), count,
              to.begin() + static_cast<std::ptrdiff_t>(at));
}

// How far each region list's copied range moved.
struct RegionShifts {
  std::int64_t pointer = 0;
  std::int64_t wheel = 0;
  std::int64_t window = 0;
  std::int64_t tooltip = 0;
  std::int64_t help = 0;
};

template <class T>
std::int64_t append_moved(std::vector<T>& to, const std::vector<T>& from, KeepRange r) {
  const auto shift = static_cast<std::int64_t>(to.size()) - r.start;
  append_range(to, from, r);
  return shift;
}

// The walk pins the first tooltip shown always; a kept subtree brings its
// regions without that visit.
void pin_kept_tooltip(const PaintCx& px, std::size_t first) {
  InputRegions& to = px.paint.regions;
  for (std::size_t k = first; k < to.tooltip_regions.size() && !to.pinned_tooltip; ++k) {
    const TooltipRegion& r = to.tooltip_regions[k];
    if (r.kind != TooltipKind::Element) continue;
    const std::optional<std::uint32_t> i = node_index_of(px.tree, r.node_id);
    if (i && px.tree.nodes[*i].extras && (*px.tree.nodes[*i].extras)->tooltip_always != 0)
      to.pinned_tooltip = r.node_id;
  }
}

// A kept subtree's input regions, from the last pass's lists; tooltip and
// help regions count the pointer regions above them in the new list.
RegionShifts copy_regions(const PaintCx& px, const KeepEntry& old) {
  InputRegions& to = px.paint.regions;
  const InputRegions& from = px.paint.pass.last_regions;
  RegionShifts s;
  s.pointer = append_moved(to.pointer_regions, from.pointer_regions, old.pointer_regions);
  s.wheel = append_moved(to.wheel_regions, from.wheel_regions, old.wheel_regions);
  s.window = append_moved(to.window_regions, from.window_regions, old.window_regions);
  const std::size_t tips = to.tooltip_regions.size();
  s.tooltip = append_moved(to.tooltip_regions, from.tooltip_regions, old.tooltip_regions);
  for (std::size_t k = tips; k < to.tooltip_regions.size(); ++k)
    to.tooltip_regions[k].pointer_count += static_cast<std::uint64_t>(s.pointer);
  pin_kept_tooltip(px, tips);
  const std::size_t helps = to.help_regions.size();
  s.help = append_moved(to.help_regions, from.help_regions, old.help_regions);
  for (std::size_t k = helps; k < to.help_regions.size(); ++k)
    to.help_regions[k].pointer_count += static_cast<std::uint64_t>(s.pointer);
  return s;
}

// An open slide collects the boxes of the text drawn inside it, which a
// copied subtree would not add.
bool slide_takes_text(const PaintCx& px, const KeepEntry& old) {
  return old.draw_items.size() != 0 && open_slide_text_boxes(px.paint.cycle.slides) != nullptr;
}

// Whether a kept subtree's ranges are the whole of last pass's lists.
bool covers_whole_lists(const DisplayList& last, const InputRegions& regions, const KeepEntry& e) {
  const auto whole = [](KeepRange r, std::size_t size) { return r.start == 0 && r.end == size; };
  return whole(e.instances, last.instances.size()) &&
         whole(e.pointer_regions, regions.pointer_regions.size()) &&
         whole(e.wheel_regions, regions.wheel_regions.size()) &&
         whole(e.window_regions, regions.window_regions.size()) &&
         whole(e.tooltip_regions, regions.tooltip_regions.size()) &&
         whole(e.help_regions, regions.help_regions.size()) && whole(e.drawn, last.drawn.size()) &&
         whole(e.glyph_pages, last.glyph_pages.size()) && e.draw_items.start == 0 &&
         e.subtree_end == last.keep.size();
}

// Whether this pass has drawn nothing yet.
bool lists_empty(const DisplayList& list, const InputRegions& regions, std::uint64_t draw_items) {
  return list.instances.empty() && list.spring_ids.empty() && list.drawn.empty() &&
         list.glyph_pages.empty() && regions.pointer_regions.empty() &&
         regions.wheel_regions.empty() && regions.window_regions.empty() &&
         regions.tooltip_regions.empty() && regions.help_regions.empty() && draw_items == 0;
}

// A frame in which the whole tree is kept takes last pass's lists as they
// are. The drawing lists, as long as what is drawn, are copied, so both
// generations hold them; the per-node tables, as long as the tree, and the
// drawn nodes, which only the next pass reads of the last list, trade
// places with this pass's, which copying row by row would equal at the
// cost of the whole tree's rows.
bool take_whole_lists(const PaintCx& px, KeepFrame& frame, const KeepEntry& old, std::uint32_t i,
                      std::uint32_t p, std::uint64_t& draw_items) {
  DisplayList& list = px.paint.display_list;
  DisplayList& last = px.paint.last_display_list;
  InputRegions& to = px.paint.regions;
  const InputRegions& from = px.paint.pass.last_regions;
  if (i != 0 || p != 0 || last.keep.size() != list.keep.size() ||
      !covers_whole_lists(last, from, old) || !lists_empty(list, to, draw_items)) {
    return false;
  }
  if (px.paint.pass.owner_tags) {
    if (last.spring_ids.size() != last.instances.size()) return false;
    list.spring_ids = last.spring_ids;
  }
  list.instances = last.instances;
  list.glyph_pages = last.glyph_pages;
  std::swap(list.drawn, last.drawn);
  std::swap(list.records, last.records);
  std::swap(list.painted_bounds, last.painted_bounds);
  std::swap(list.paint_scales, last.paint_scales);
  std::swap(list.in_view, last.in_view);
  std::swap(list.keep, last.keep);
  to = from;
  to.pinned_tooltip.reset();
  pin_kept_tooltip(px, 0);
  for (const GlyphPageUse& use : list.glyph_pages)
    px.text->atlas.mark_page_used(use.page, use.area);
  draw_items += old.draw_items.size();
  frame.took_whole = true;
  return true;
}

// A kept subtree whose rows stayed in place: its root's visit wrote rows
// of its own before it was found kept, so last pass's go back.
void restore_visited_rows(DisplayList& list, const KeepRows& rows, std::uint32_t i) {
  list.records[i] = rows.record;
  list.painted_bounds[i] = rows.painted_bounds;
  list.paint_scales[i] = rows.paint_scale;
  list.in_view[i] = rows.in_view;
  list.keep[i] = rows.entry;
}

// An entry's ranges into the lists a pass draws.
constexpr std::array kEntryRanges{
    &KeepEntry::instances,      &KeepEntry::pointer_regions, &KeepEntry::wheel_regions,
    &KeepEntry::window_regions, &KeepEntry::tooltip_regions, &KeepEntry::help_regions,
    &KeepEntry::drawn,          &KeepEntry::glyph_pages,     &KeepEntry::draw_items};

// How far a copied subtree's ranges and node indices moved.
struct EntryShifts {
  std::int64_t instances = 0;
  RegionShifts regions;
  std::int64_t drawn = 0;
  std::int64_t glyph_pages = 0;
  std::int64_t draw_items = 0;
  std::int64_t nodes = 0;
};

bool moves_nothing(const EntryShifts& s) {
  const RegionShifts& r = s.regions;
  return s.instances == 0 && r.pointer == 0 && r.wheel == 0 && r.window == 0 && r.tooltip == 0 &&
         r.help == 0 && s.drawn == 0 && s.glyph_pages == 0 && s.draw_items == 0 && s.nodes == 0;
}

// A copied subtree's entries, last pass's as they were, point into this
// pass's lists; entries nothing moved under are left as copied.
void shift_entries(std::span<KeepEntry> entries, const EntryShifts& s) {
  if (moves_nothing(s)) return;
  for (KeepEntry& e : entries) {
    move_range(e.instances, s.instances);
    move_range(e.pointer_regions, s.regions.pointer);
    move_range(e.wheel_regions, s.regions.wheel);
    move_range(e.window_regions, s.regions.window);
    move_range(e.tooltip_regions, s.regions.tooltip);
    move_range(e.help_regions, s.regions.help);
    move_range(e.drawn, s.drawn);
    move_range(e.glyph_pages, s.glyph_pages);
    move_range(e.draw_items, s.draw_items);
    e.subtree_end = static_cast<std::uint32_t>(e.subtree_end + s.nodes);
  }
}

// A kept subtree's part of one of last pass's lists, for a subtree at its
// last index: the part is copied as it is, the node indexes of the drawn
// list with it, since they stand. While rows stay in place every node
// sits at its last index and the walk follows index order in both passes
// (rows stay only outside a paint order, and the frame key, which holds
// whether there is one, held since that pass), so what later subtrees
// copy of last pass's list lies after this part. When the part ends that
// list and this pass's list has the length of the rows before it, the two
// lists trade places instead, and this pass's rows are put back over last
// pass's before the part, which leaves this pass's list as the copy would,
// and last pass's with nothing a later copy reads; only this pass's copies
// read last pass's lists. That pays while the rows put back are no more
// than the part, and costs no write where they are last pass's bit for
// bit.
template <class T>
void append_in_place(std::vector<T>& to, std::vector<T>& from, KeepRange part, bool rows_in_place) {
  static_assert(std::is_trivially_copyable_v<T>);
  if (part.size() == 0) return;
  if (rows_in_place && part.end == from.size() && part.start == to.size()) {
    const bool same_before =
        to.empty() || std::memcmp(to.data(), from.data(), to.size() * sizeof(T)) == 0;
    if (same_before || part.start <= part.size()) {
      std::swap(to, from);
      if (!same_before) std::copy(from.begin(), from.end(), to.begin());
      return;
    }
  }
  append_range(to, from, part);
}

// A copy reads only what last pass wrote: the entry's ranges lie inside
// last frame's lists and its subtree inside both frames' tables. An entry
// that reaches past them was left by a pass that broke keep's bookkeeping.
void check_copy_source(const PaintCx& px, const KeepEntry& old, std::uint32_t i, std::uint32_t p,
                       std::uint32_t size) {
  const DisplayList& last = px.paint.last_display_list;
  const InputRegions& regions = px.paint.pass.last_regions;
  const auto inside = [](KeepRange r, std::size_t n) { return r.start <= r.end && r.end <= n; };
  const bool fits = inside(old.instances, last.instances.size()) &&
                    inside(old.drawn, last.drawn.size()) &&
                    inside(old.glyph_pages, last.glyph_pages.size()) &&
                    inside(old.pointer_regions, regions.pointer_regions.size()) &&
                    inside(old.wheel_regions, regions.wheel_regions.size()) &&
                    inside(old.window_regions, regions.window_regions.size()) &&
                    inside(old.tooltip_regions, regions.tooltip_regions.size()) &&
                    inside(old.help_regions, regions.help_regions.size()) &&
                    std::size_t{i} + size <= px.paint.display_list.keep.size() &&
                    std::size_t{p} + size <= last.keep.size();
  if (!fits) base::fatal("paint keep: a kept entry reaches past last frame's lists");
}

// Appends a kept subtree's part of last pass's lists, its last entry
// `old` at `p`, for the node at `i`; gives how far its ranges moved.
EntryShifts append_subtree_lists(const PaintCx& px, const KeepEntry& old, std::uint32_t i,
                                 std::uint32_t p, std::uint64_t& draw_items, bool rows_in_place) {
  DisplayList& list = px.paint.display_list;
  DisplayList& last = px.paint.last_display_list;
  const std::int64_t instance_shift =
      static_cast<std::int64_t>(list.instances.size()) - old.instances.start;
  const std::int64_t page_shift =
      static_cast<std::int64_t>(list.glyph_pages.size()) - old.glyph_pages.start;
  const std::int64_t item_shift = static_cast<std::int64_t>(draw_items) - old.draw_items.start;
  if (px.paint.pass.owner_tags) {
    list.spring_ids.resize(list.instances.size(), 0);
    append_range(list.spring_ids, last.spring_ids, old.instances);
  }
  append_in_place(list.instances, last.instances, old.instances, rows_in_place && p == i);
  const RegionShifts regions = copy_regions(px, old);
  append_range(list.glyph_pages, last.glyph_pages, old.glyph_pages);
  const auto drawn_shift = static_cast<std::int64_t>(list.drawn.size()) - old.drawn.start;
  if (p == i) {
    append_in_place(list.drawn, last.drawn, old.drawn, rows_in_place);
  } else {
    for (std::uint32_t d = old.drawn.start; d < old.drawn.end; ++d)
      list.drawn.push_back(last.drawn[d] - p + i);
  }
  for (std::uint32_t g = old.glyph_pages.start; g < old.glyph_pages.end; ++g)
    px.text->atlas.mark_page_used(last.glyph_pages[g].page, last.glyph_pages[g].area);
  draw_items += old.draw_items.size();
  return {.instances = instance_shift,
          .regions = regions,
          .drawn = drawn_shift,
          .glyph_pages = page_shift,
          .draw_items = item_shift,
          .nodes = static_cast<std::int64_t>(i) - p};
}

}  // namespace

// The paint signature of a node's paint record: what its records depend on
// beyond the node itself.
// The words `PaintSignature::add` would make of each group, read from the
// record in place: a copy of every group into an array and a loop over it
// cost each node's hash more than the hashing.
std::uint64_t paint_record_hash(const PaintRecord& r) {
  // The pairs below read each first float and the one after it.
  static_assert(offsetof(PaintRecord, layer_opacity) ==
                    offsetof(PaintRecord, first_child_opacity) + sizeof(float) &&
                offsetof(PaintRecord, blur) == offsetof(PaintRecord, scale) + sizeof(float) &&
                offsetof(PaintRecord, scale_shift_y) ==
                    offsetof(PaintRecord, scale_shift_x) + sizeof(float) &&
                offsetof(PaintRecord, origin_y) == offsetof(PaintRecord, origin_x) + sizeof(float));
  PaintSignature s;
  add_float_words(s, r.clip.current);
  add_float_words(s, r.clip.visible);
  s.group(r.clip.rounded.has_value());
  if (r.clip.rounded) add_float_words(s, *r.clip.rounded);
  add_float_words(s, r.opacity);
  s.add(float_pair_at(r, offsetof(PaintRecord, first_child_opacity)));
  s.add(float_pair_at(r, offsetof(PaintRecord, scale)));
  s.add(float_pair_at(r, offsetof(PaintRecord, scale_shift_x)));
  s.add(float_pair_at(r, offsetof(PaintRecord, origin_x)));
  // The record holds the vertical offset first; the hash takes the
  // horizontal one first, and the hover alone.
  s.add(std::uint64_t{std::bit_cast<std::uint32_t>(r.offset_x)} |
        std::uint64_t{std::bit_cast<std::uint32_t>(r.offset_y)} << 32);
  s.add(r.hover);
  // The words packed side by side, for the same reason as the floats.
  s.add(std::uint64_t{r.owner} | std::uint64_t{r.rotation} << 32);
  s.add(std::uint64_t{r.in_cache_layer} | std::uint64_t{r.skip} << 8 |
        std::uint64_t{r.hidden} << 16 | std::uint64_t{r.raster_mode} << 24 |
        std::uint64_t{r.unsnapped} << 32);
  s.group(r.snap_hint.has_value());
  if (r.snap_hint) s.add(r.snap_hint->quantised).add(r.snap_hint->snapped);
  return paint_signature(s);
}

std::uint64_t keep_frame_key(const PaintCx& px) {
  std::uint64_t h = base::fx_hash(float_word(px.metrics.scale_factor),
                                  float_word(px.metrics.logical_width * px.metrics.scale_factor),
                                  float_word(px.metrics.logical_height * px.metrics.scale_factor),
                                  static_cast<std::uint64_t>(px.paint.srgb_colors),
                                  px.motion.reduced_motion, px.paint.pass.owner_tags ? 1 : 0,
                                  px.text->atlas.generation, px.tree.paint_order.empty() ? 0 : 1);
  h = base::fx_add(h, std::hash<std::string>{}(px.focus.focused_key.value_or("")));
  h = base::fx_hash(h, px.focus.focused_key ? 1 : 0, px.focus.focus_visible);
  for (const Color& accent : px.window.accents)
    h = add_color(h, accent);
  // A contrast theme changes the focus ring's colour.
  if (px.window.contrast_palette) h = add_color(h, px.window.contrast_palette->highlight);
  return h;
}

std::uint64_t keep_node_scene_hash(const PaintCx& px, std::uint32_t index) {
  const RetainedNode& node = px.tree.nodes[index];
  std::uint64_t h = 0;
  // The record is read in place: a copy of it a node is most of the cost
  // of this hash.
  const Scene& scene = px.motion.scene;
  const std::uint32_t slot = scene.slot_of(node.node_id);
  const std::optional<FrameRecord>* record = slot == kNone ? nullptr : &scene.node(slot).record;
  const FrameRecord* f = record != nullptr && *record ? &**record : nullptr;
  h = base::fx_add(h, f != nullptr ? 1 : 0);
  if (f) {
    // The floats two a word as `add_floats` pairs them, those side by side
    // in the record read at once.
    static_assert(
        offsetof(FrameRecord, y) == offsetof(FrameRecord, x) + sizeof(float) &&
        offsetof(FrameRecord, height) == offsetof(FrameRecord, width) + sizeof(float) &&
        offsetof(FrameRecord, scale_x) == offsetof(FrameRecord, opacity) + sizeof(float) &&
        offsetof(FrameRecord, rotation) == offsetof(FrameRecord, scale_y) + sizeof(float));
    h = base::fx_add(h, float_pair_at(*f, offsetof(FrameRecord, x)));
    h = base::fx_add(h, float_pair_at(*f, offsetof(FrameRecord, width)));
    h = base::fx_add(h, float_pair_at(*f, offsetof(FrameRecord, opacity)));
    h = base::fx_add(h, float_pair_at(*f, offsetof(FrameRecord, scale_y)));
    h = base::fx_add(h, float_word(f->blur) | float_word(f->radii[0]) << 32);
    h = base::fx_add(h, float_pair_at(f->radii, sizeof(float)));
    h = base::fx_add(h, float_word(f->radii[3]));
    h = base::fx_add(h, f->flags);
  }
  const auto color = [&](PropId p) {
    return slot == kNone ? std::nullopt : scene.color_at(slot, node.node_id, p);
  };
  h = add_color(h, color(prop_of(MotionChannel::FillColor)));
  h = add_color(h, color(prop_of(MotionChannel::BorderColor)));
  if (node.text) h = add_color(h, color(kContentColorChannel));
  h = add_state_presences(h, scene, node);
  return add_shadow_tracks(h, px, node);
}

namespace {

// A subtree the walk draws out of its index range, this pass or the last,
// is not copied; its ancestors may be, where their runs hold their ranges.
void find_walk_spans(const PaintCx& px, KeepFrame& frame) {
  std::swap(frame.scattered, frame.last_scattered);
  if (frame.subtree_end.empty() || !follows_paint_order(px)) {
    frame.scattered.clear();
    return;
  }
  find_scattered_subtrees(px.tree.paint_order, px.tree.nodes, frame.subtree_end, frame.scattered);
}

bool scattered(std::span<const std::uint8_t> marks, std::uint32_t i) {
  return i < marks.size() && marks[i] != 0;
}

}  // namespace

void decide_keep(const PaintCx& px, KeepFrame& frame, std::span<const NodeTextRange> selection) {
  KeepState& keep = px.paint.pass.keep;
  keep.kept_nodes = 0;
  keep.decision_taken = false;
  frame.open.clear();
  frame.hashes_from_last = false;
  frame.walk_decision.reset();
  frame.rows_in_place = false;
  frame.visited_nodes.clear();
  const bool last_took_whole = std::exchange(frame.took_whole, false);
  if (!keep_switched_off(px)) take_frame_key(px, frame);
  if (px.tree.nodes.empty() || (!keep.recording && !keep.reuse_allowed)) {
    frame.keep.assign(px.tree.nodes.size(), 0);
    frame.previous.clear();
    frame.subtree_end.clear();
    frame.decided.reset();
    frame.checked.reset();
  } else {
    const KeepDecisionMark mark = decision_mark(px, selection);
    if (last_took_whole && keep.reuse_allowed && mark.quiet && frame.decided == mark) {
      // The pass that took the whole tree kept no rows in place, so it
      // left nothing checked.
      take_last_decision(px, frame);
    } else {
      // Only a decision that checked the nodes, and kept rows in place,
      // leaves the next what it found.
      std::optional<CheckedDecision> last_checked = std::exchange(frame.checked, std::nullopt);
      decide_nodes(px, frame, selection, mark, last_checked);
      frame.decided = mark;
      if (frame.rows_in_place) frame.rows_in_place = keep_rows_in_place(px);
      if (!frame.rows_in_place) frame.checked.reset();
    }
  }
  find_walk_spans(px, frame);
  // What changes from here on is the next pass's to hash again.
  px.motion.scene.store().owner_changes().clear();
}

// A run carried to other indexes or other paths is left for the check of
// every node, and so is every run when they are out of order. The apply
// settles every run before paint reads them. A first node's parent lies
// in the line the order pass reads of it next.
void keep_note_carried(KeepFrame& frame, std::uint64_t commit, std::span<const RetainedNode> nodes,
                       std::span<const ReuseRecord> carried,
                       std::optional<std::span<const std::uint32_t>> laid_texts) {
  CarriedRuns& noted = frame.carried;
  noted.commit = commit;
  noted.nodes = nodes.size();
  if (laid_texts) {
    if (!noted.laid_texts) noted.laid_texts.emplace();
    noted.laid_texts->assign(laid_texts->begin(), laid_texts->end());
  } else {
    noted.laid_texts.reset();
  }
  // Written through a pointer of its own, which no store of the loop
  // could have moved, into room for every run.
  noted.runs.resize(carried.size());
  RootedRun* const first = noted.runs.data();
  RootedRun* out = first;
  std::uint64_t at = 0;
  for (const ReuseRecord& run : carried) {
    if (run.count == 0 || run.new_start != run.old_start || run.path_unchanged == 0) continue;
    if (run.new_start < at || run.new_start > nodes.size() ||
        run.count > nodes.size() - run.new_start) {
      noted.runs.clear();
      return;
    }
    const auto start = static_cast<std::uint32_t>(run.new_start);
    at = run.new_start + run.count;
    *out++ = {.nodes = {start, static_cast<std::uint32_t>(at)},
              .root_offset = parent_offset(nodes[start], start)};
  }
  noted.runs.resize(static_cast<std::size_t>(out - first));
}

std::span<NodeCheckKey> keep_check_key_room(KeepFrame& frame, std::uint64_t commit, std::size_t n) {
  NotedCheckKeys& noted = frame.check_keys;
  // Keys that describe no tree hold none of their room.
  if (n == 0 || (!frame.row_hashes.empty() && frame.row_hashes.size() != n)) {
    noted.keys = {};
    return {};
  }
  noted.commit = commit;
  noted.keys.resize_for_overwrite(n);
  return {noted.keys.data(), n};
}

// A commit's apply notes the keys after it took its tree in, and until the
// next apply the nodes' ids, revisions and parents change only as finished
// exits leave the tree, which leaves it fewer nodes: keys of the pass's
// commit and the tree's count are the nodes' own.
std::span<const NodeCheckKey> keep_noted_check_keys(const PaintCx& px, const KeepFrame& frame) {
  const NotedCheckKeys& noted = frame.check_keys;
  if (noted.commit != px.commit.count || noted.keys.size() != px.tree.nodes.size()) return {};
  return {noted.keys.data(), noted.keys.size()};
}

void keep_save_rows(const PaintCx& px, KeepFrame& frame, std::uint32_t index) {
  if (!frame.rows_in_place) return;
  const DisplayList& list = px.paint.display_list;
  KeepRows& rows = frame.visited;
  rows.record = list.records[index];
  rows.painted_bounds = list.painted_bounds[index];
  rows.paint_scale = list.paint_scales[index];
  rows.in_view = list.in_view[index];
  rows.entry = list.keep[index];
  frame.visited_nodes.emplace_back(index, static_cast<std::uint32_t>(list.drawn.size()));
}

void keep_close_subtrees(const PaintCx& px, KeepFrame& frame, std::vector<LayerScope>& layers,
                         std::optional<std::uint32_t> next_parent, std::uint64_t draw_items,
                         PendingCacheLayer* cache) {
  if (!px.paint.pass.keep.recording) return;
  while (!frame.open.empty() && (!next_parent || *next_parent < frame.open.back()))
    close_one_subtree(px, frame, layers, draw_items, cache);
}

namespace {

// What an entry holds of its node itself.
struct KeepNodeKey {
  std::uint64_t node_id = 0;
  std::uint32_t revision = 0;
  std::int32_t parent_offset = 0;  // node index minus parent index, 0 for a root
  std::uint8_t declared = 0;
};

std::uint8_t declared_text(const RetainedNode& node) {
  return node.text ? kKeepText : std::uint8_t{0};
}

KeepNodeKey node_key(const RetainedNode& node, std::uint32_t index) {
  return {.node_id = node.node_id,
          .revision = node.revision,
          .parent_offset = parent_offset(node, index),
          .declared = declared_text(node)};
}

// The ranges of the entry a node's visit opens: each starts, and ends, at
// its list's size as the visit begins. Inlined, as the next two, into the
// steps that open entries, once a node.
[[gnu::always_inline]] inline void start_ranges(const PaintCx& px, std::uint64_t draw_items,
                                                KeepEntry& e) {
  const DisplayList& list = px.paint.display_list;
  const auto at = [](std::size_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    return KeepRange{u, u};
  };
  e.instances = at(list.instances.size());
  const InputRegions& regions = px.paint.regions;
  e.pointer_regions = at(regions.pointer_regions.size());
  e.wheel_regions = at(regions.wheel_regions.size());
  e.window_regions = at(regions.window_regions.size());
  e.tooltip_regions = at(regions.tooltip_regions.size());
  e.help_regions = at(regions.help_regions.size());
  e.drawn = at(list.drawn.size());
  e.glyph_pages = at(list.glyph_pages.size());
  e.draw_items = at(draw_items);
}

// The ranges of `from`, each list's but the drawn one's, written to `e`.
// With the answers `answer_entry` writes and the drawn range, they make
// every field of an entry; one that grows must be named here or there.
static_assert(sizeof(KeepEntry) == 120, "take_ranges and answer_entry write every field");
[[gnu::always_inline]] inline void take_ranges(const KeepEntry& from, KeepEntry& e) {
  e.instances = from.instances;
  e.pointer_regions = from.pointer_regions;
  e.wheel_regions = from.wheel_regions;
  e.window_regions = from.window_regions;
  e.tooltip_regions = from.tooltip_regions;
  e.help_regions = from.help_regions;
  e.glyph_pages = from.glyph_pages;
  e.draw_items = from.draw_items;
}

// The node's own answers in the entry its visit opens, `key` its own and
// `prev` its last entry: its id, hashes, fit and place in the tree.
[[gnu::always_inline]] inline void answer_entry(const PaintCx& px, const KeepFrame& frame,
                                                std::uint32_t index, const KeepNodeKey& key,
                                                const KeepEntry* prev,
                                                std::span<const NodeTextRange> selection,
                                                KeepEntry& e) {
  e.node_id = key.node_id;
  e.paint_hash = 0;
  // The decision found the node keepable wherever it found it fit.
  const bool keepable = (!frame.hashes_from_last && frame.own_fit[index] != 0) ||
                        keepable_at(px, index, key.revision, prev);
  e.keepable = keepable ? 1 : 0;
  if (frame.hashes_from_last) {
    e.row_hash = prev->row_hash;
    e.scene_hash = prev->scene_hash;
    e.fit = keepable && node_fit(px, index, selection) ? 1 : 0;
  } else {
    e.row_hash = frame.row_hashes[index];
    e.scene_hash = frame.scene_hashes[index];
    e.fit = frame.own_fit[index];
    // A calm pass settles no scale: the node's own fit is its fit.
    if (frame.walk_decision) {
      KeepCounters& counters = px.paint.pass.keep.counters;
      ++(e.fit != 0 ? counters.fresh : counters.unfit);
    }
  }
  e.generation = key.revision;
  e.declared = key.declared;
  e.parent_offset = key.parent_offset;
  e.subtree_end = index < frame.subtree_end.size() ? frame.subtree_end[index] : 0;
  e.placed_by_edges = 0;
}

// The node's last entry: while rows stay in place, the one its rows held
// as its visit began, which the visit keeps.
[[gnu::always_inline]] inline const KeepEntry* last_entry(const PaintCx& px, const KeepFrame& frame,
                                                          std::uint32_t index) {
  const std::uint32_t p = frame.previous.empty() ? kNoKeepEntry : frame.previous[index];
  if (p == kNoKeepEntry) return nullptr;
  return frame.rows_in_place ? &frame.visited.entry : &px.paint.last_display_list.keep[p];
}

}  // namespace

void keep_record_entry(const PaintCx& px, KeepFrame& frame, std::uint32_t index,
                       std::uint64_t draw_items, std::span<const NodeTextRange> selection) {
  if (!px.paint.pass.keep.recording) return;
  KeepEntry& e = px.paint.display_list.keep[index];
  const KeepEntry* prev = last_entry(px, frame, index);
  start_ranges(px, draw_items, e);
  const RetainedNode& node = px.tree.nodes[index];
  decide_in_walk(px, frame, index);
  KeepNodeKey key = node_key(node, index);
  if (node.anchor() != nullptr) key.declared |= kKeepAnchored;
  answer_entry(px, frame, index, key, prev, selection, e);
  frame.open.push_back(index);
}

std::uint8_t keep_note_far_node(const PaintCx& px, KeepFrame& frame, std::uint32_t index) {
  decide_in_walk(px, frame, index);
  return declared_text(px.tree.nodes[index]);
}

void keep_record_far_entries(const PaintCx& px, KeepFrame& frame, KeepRange nodes,
                             std::span<const std::uint8_t> declared,
                             std::span<const FarRunTop> tops, std::uint64_t draw_items,
                             std::span<const NodeTextRange> selection) {
  if (!px.paint.pass.keep.recording) return;
  if (declared.size() != nodes.size()) base::fatal("paint keep: a far run's keys do not match it");
  // The ids, revisions and parents from the order pass's dense keys where
  // it noted this tree's: the nodes' own lines are long out of the cache.
  const std::span<const NodeCheckKey> noted = keep_noted_check_keys(px, frame);
  const auto key_of = [&](std::uint32_t d) {
    const NodeCheckKey k = noted.empty() ? node_check_key(px.tree.nodes[d], d) : noted[d];
    return KeepNodeKey{.node_id = k.node_id,
                       .revision = k.revision,
                       .parent_offset = k.parent_offset,
                       .declared = declared[d - nodes.start]};
  };
  DisplayList& list = px.paint.display_list;
  NodeRows<KeepEntry>& entries = list.keep;
  KeepEntry at_sizes;
  start_ranges(px, draw_items, at_sizes);
  const std::uint32_t first_drawn = at_sizes.drawn.start - nodes.size();
  const FarRunTop* top = tops.data();
  const FarRunTop* const tops_end = top + tops.size();
  // The run's nodes whose subtree is open, innermost last: a subtree that
  // ends inside the run closes as the walk reaches its end, its fit handed
  // to its parent while both entries are still in the cache.
  std::vector<std::uint32_t> open;
  const auto close_before = [&](std::uint32_t end) {
    while (!open.empty() && frame.subtree_end[open.back()] <= end) {
      const KeepEntry& e = entries[open.back()];
      entries[open.back() - static_cast<std::uint32_t>(e.parent_offset)].fit &= e.fit;
      open.pop_back();
    }
  };
  for (std::uint32_t d = nodes.start; d < nodes.end; ++d) {
    close_before(d);
    KeepEntry& e = entries[d];
    // Rows in place: the entry holds last pass's, kept as a visit keeps it.
    if (frame.rows_in_place) frame.visited.entry = e;
    const KeepEntry* prev = last_entry(px, frame, d);
    // Written field by field: a copy of the whole entry first would write
    // most of them twice.
    take_ranges(at_sizes, e);
    answer_entry(px, frame, d, key_of(d), prev, selection, e);
    // Each node drew one row of the drawn list, in index order, and nothing
    // else: its subtree's part of the list is its own rows and its
    // descendants'. One whose subtree reaches the run's end stays open, as
    // do the nodes on the way to it, outermost first, for the walk to close.
    const std::uint32_t drawn = first_drawn + (d - nodes.start);
    const std::uint32_t subtree_end = frame.subtree_end[d];
    if (subtree_end == nodes.end) {
      e.drawn = {drawn, drawn};
      frame.open.push_back(d);
    } else {
      e.drawn = {drawn, first_drawn + (subtree_end - nodes.start)};
      // Most nodes are leaves, whose own fit is their subtree's.
      if (subtree_end == d + 1) {
        entries[d - static_cast<std::uint32_t>(e.parent_offset)].fit &= e.fit;
      } else {
        open.push_back(d);
      }
    }
    // As the visit does, the hash is taken while the node alone is fit.
    if (top != tops_end && top->index == d) {
      if (e.fit != 0) e.paint_hash = top->paint_hash;
      e.placed_by_edges = top->placed_by_edges ? 1 : 0;
      ++top;
    }
  }
  // Every node of a run has a parent, which its entry names.
  close_before(~std::uint32_t{0});
}

bool keep_may_copy(const PaintCx& px, const KeepFrame& frame, std::uint32_t index) {
  return px.paint.pass.keep.reuse_allowed && !frame.keep.empty() && frame.keep[index] != 0;
}

std::uint32_t keep_copy_subtree(const PaintCx& px, KeepFrame& frame, std::uint32_t i,
                                const PaintRecord& record, std::uint64_t& draw_items) {
  KeepState& keep = px.paint.pass.keep;
  DisplayList& list = px.paint.display_list;
  const DisplayList& last = px.paint.last_display_list;
  if (keep.recording && list.keep[i].fit != 0) list.keep[i].paint_hash = paint_record_hash(record);
  if (!keep.reuse_allowed || frame.keep.empty() || frame.keep[i] == 0) return 0;
  const std::uint32_t p = frame.previous[i];
  const KeepEntry& old = frame.rows_in_place ? frame.visited.entry : last.keep[p];
  const std::uint32_t size = frame.subtree_end[i] - i;
  if (old.paint_hash != list.keep[i].paint_hash || old.fit == 0 || old.subtree_end - p != size ||
      scattered(frame.scattered, i) || scattered(frame.last_scattered, p) ||
      px.text->atlas.generation != frame.atlas_generation || slide_takes_text(px, old)) {
    return 0;
  }
  if (!frame.rows_in_place) check_copy_source(px, old, i, p, size);
  frame.open.pop_back();
  if (take_whole_lists(px, frame, old, i, p, draw_items)) {
    keep.kept_nodes += size;
    return size;
  }
  const EntryShifts shifts = append_subtree_lists(px, old, i, p, draw_items, frame.rows_in_place);
  if (frame.rows_in_place) {
    restore_visited_rows(list, frame.visited, i);
  } else {
    copy_rows(list.painted_bounds, last.painted_bounds, i, p, size);
    copy_rows(list.paint_scales, last.paint_scales, i, p, size);
    copy_rows(list.in_view, last.in_view, i, p, size);
    copy_rows(list.records, last.records, i, p, size);
    copy_rows(list.keep, last.keep, i, p, size);
  }
  shift_entries(std::span(list.keep).subspan(i, size), shifts);
  keep.kept_nodes += size;
  return size;
}

bool keep_copies_unvisited(const PaintCx& px, const KeepFrame& frame,
                           std::span<const NodeTextRange> selection) {
  const KeepState& keep = px.paint.pass.keep;
  const PaintKeepInputs& in = px.paint.keep;
  return keep.reuse_allowed && keep.recording && frame.rows_in_place && !frame.took_whole &&
         !frame.scene_changed_all && selection.empty() && in.held_values.empty() &&
         in.held_ids[0].empty() && in.held_ids[1].empty() && in.layers.empty() &&
         px.paint.loops.loops.empty() && px.paint.loops.reveals.empty() &&
         px.paint.scale_settle.empty() && !px.scroll.sticky.on &&
         px.paint.pass.growth.at_defaults && px.motion.flights.entries.empty() &&
         !follows_paint_order(px);
}

namespace {

// Whether the runs, in index order, hold every node from `start` to `end`.
bool in_carried_runs(std::span<const RootedRun> runs, std::uint32_t start, std::uint32_t end) {
  auto run =
      std::ranges::upper_bound(runs, start, {}, [](const RootedRun& r) { return r.nodes.start; });
  if (run == runs.begin()) return false;
  --run;
  for (std::uint32_t at = start; at < end; at = run->nodes.end, ++run) {
    if (run == runs.end() || run->nodes.start > at || run->nodes.end <= at) return false;
  }
  return true;
}

// Whether kept nodes, their rows in place, may be copied without a visit:
// what holds for the whole of a pass is asked once, and each row only its
// own questions, since a run of rows asks them once a row.
class UnvisitedRows {
 public:
  UnvisitedRows(const PaintCx& px, const KeepFrame& frame, std::span<const std::uint64_t> flying)
      : presence_(px.motion.presence),
        frame_(frame),
        flying_(flying),
        nodes_(px.tree.nodes),
        entries_(px.paint.display_list.keep),
        // An open slide collects the text boxes a visit would add, and a
        // page recycled since the frame key would leave copied glyph
        // records on another glyph's texels.
        ready_(frame.rows_in_place && frame.keep.size() == nodes_.size() &&
               !px.paint.cycle.slides.open && px.text->atlas.generation == frame.atlas_generation),
        // With no flight and every node present, a row's id answers
        // nothing, and its line of the node is not read. The exit cache's
        // listing of the presence map holds while the map's count of
        // changes stands, which every write moves on.
        reads_ids_(!flying.empty() || !presence_all_present(px.motion, px.paint.exit_cache)) {}

  // Whether the kept node at `i` is neither scaled by itself, flying, nor
  // entering or leaving, and its subtree, its rows in place and last
  // pass's entry fit to be copied, may be copied as it stands. The entry's
  // placement answer still holds: the node kept its revision, so it
  // declares what it declared, its scene record did not change, and the
  // paint record beside the entry is the one the answer was found from.
  // Inlined into the run's loop, which asks it once a row.
  [[gnu::always_inline]] bool copyable(std::uint32_t i) const {
    if (!copyable_now(i)) return false;
    // Rows in place, every node is at its last index, its entry there of
    // its own id, and `previous` names it: the decision of every node
    // finds entries by id and keeps rows in place only where each lies at
    // its node's index; the check of every node gives the tree up at an
    // entry of another id; and a node inside a run a commit carried over
    // at its index and path kept the id of the node the last decision
    // found there, as a carried node does, with its entry.
    const KeepEntry& old = entries_[i];
    return old.fit != 0 && old.placed_by_edges != 0 && old.subtree_end == frame_.subtree_end[i];
  }

  // Of the siblings after `first` (itself copied) that the last pass
  // copied with it in one run, the last of those before the first that
  // is not copied now; `first` when that pass copied no run from it.
  // Their entries are asked nothing: the last pass found each of them fit
  // and placed from its edges, of its subtree's end, and beginning its
  // parts of the lists where the sibling before it ends them, and every
  // entry it read stands. Rows in place, this pass's entries are the ones
  // that pass left, whose copy of the run only moved all the run's ranges
  // by the same amounts and its subtree ends by none; no visit, far pass,
  // close or end of a pass writes a node's entry once the node lies behind
  // the walk; and no step of this pass before its walk reaches a node
  // writes its entry. The subtree ends are the ones that pass read: a
  // decision that checked the nodes, as this one did when it left the
  // runs, writes none. What the node and this pass answer is asked again.
  [[nodiscard]] std::uint32_t last_run_standing(std::uint32_t first, std::uint32_t end) const {
    if (!frame_.checked) return first;
    const std::vector<UnvisitedRun>& runs = frame_.checked->last_unvisited;
    const auto run = std::ranges::lower_bound(runs, first, {}, &UnvisitedRun::first);
    if (run == runs.end() || run->first != first) return first;
    if (stand_as_carried(frame_.subtree_end[first], frame_.subtree_end[run->last]))
      return run->last;
    std::uint32_t last = first;
    for (std::uint32_t next = frame_.subtree_end[last];
         last != run->last && next < end && copyable_now(next); next = frame_.subtree_end[last]) {
      last = next;
    }
    return last;
  }

 private:
  // What the node and this pass answer: the node's own scale is no part
  // of what it declares, so its revision does not vouch for it.
  [[gnu::always_inline]] bool copyable_now(std::uint32_t i) const {
    const RetainedNode& node = nodes_[i];
    if (!ready_ || node.scale != 1.0f || node.scale_animated) return false;
    if (reads_ids_ && (flies(node.node_id) || !present(node.node_id))) return false;
    return frame_.keep[i] != 0 && !scene_changed(frame_, i);
  }

  // Whether every node from `start` to `end` may be copied now, asked of
  // the nodes at once: each lies in a run the commit carried over whole
  // from the tree the last pass asked, at its index, and so is that tree's
  // node, its scale as it was; while no flight or presence reads its id,
  // its decision and the scene's changes answer the rest.
  [[nodiscard]] bool stand_as_carried(std::uint32_t start, std::uint32_t end) const {
    const CheckedDecision& checked = *frame_.checked;
    if (!ready_ || reads_ids_ || !checked.carried_from_last) return false;
    if (std::memchr(frame_.keep.data() + start, 0, end - start) != nullptr) return false;
    const std::vector<std::uint32_t>& changed = frame_.scene_changed_nodes;
    const auto change = std::ranges::lower_bound(changed, start);
    if (change != changed.end() && *change < end) return false;
    return in_carried_runs(checked.carried.runs, start, end);
  }

  [[nodiscard]] bool flies(std::uint64_t id) const {
    return !flying_.empty() && std::ranges::binary_search(flying_, id);
  }
  [[nodiscard]] bool present(std::uint64_t id) const {
    const auto p = presence_.find(id);
    return p == presence_.end() || p->second == PresenceState::Present;
  }

  const PresenceMap& presence_;
  const KeepFrame& frame_;
  std::span<const std::uint64_t> flying_;
  std::span<const RetainedNode> nodes_;
  std::span<const KeepEntry> entries_;
  bool ready_;
  bool reads_ids_;
};

// Whether the sibling at `next` begins its parts of last pass's lists
// where the one at `last` ends them. Named one by one rather than through
// kEntryRanges: a run of rows asks this once a row.
bool unvisited_joins(const PaintCx& px, std::uint32_t last, std::uint32_t next) {
  const KeepEntry& a = px.paint.display_list.keep[last];
  const KeepEntry& b = px.paint.display_list.keep[next];
  return a.instances.end == b.instances.start && a.pointer_regions.end == b.pointer_regions.start &&
         a.wheel_regions.end == b.wheel_regions.start &&
         a.window_regions.end == b.window_regions.start &&
         a.tooltip_regions.end == b.tooltip_regions.start &&
         a.help_regions.end == b.help_regions.start && a.drawn.end == b.drawn.start &&
         a.glyph_pages.end == b.glyph_pages.start && a.draw_items.end == b.draw_items.start;
}

}  // namespace

namespace {

// Unscaled and in no snap blend, the snapper places the node from its
// edges alone. Inlined into the visit's note, which every visited node
// takes.
[[gnu::always_inline]] inline bool by_edges(const RetainedNode& node, const FrameRecord& frame,
                                            const PaintRecord& record) {
  return (node.el_flags & El::kOnTop) == 0 && node.anchor() == nullptr && frame.rotation == 0.0f &&
         frame.scale_x == 1.0f && record.scale == 1.0f && record.scale_shift_x == 0.0f &&
         record.scale_shift_y == 0.0f && record.snap_blend == 0 && record.skip == 0 &&
         record.hidden == 0;
}

}  // namespace

bool placed_by_edges(const RetainedNode& node, const FrameRecord& frame,
                     const PaintRecord& record) {
  return by_edges(node, frame, record);
}

void keep_note_placement(const PaintCx& px, std::uint32_t index, const FrameRecord& frame,
                         const PaintRecord& record) {
  if (!px.paint.pass.keep.recording) return;
  px.paint.display_list.keep[index].placed_by_edges =
      by_edges(px.tree.nodes[index], frame, record) ? 1 : 0;
}

bool keep_unvisited_copyable(const PaintCx& px, const KeepFrame& frame, std::uint32_t i,
                             std::span<const std::uint64_t> flying) {
  return UnvisitedRows(px, frame, flying).copyable(i);
}

std::uint32_t keep_unvisited_run_last(const PaintCx& px, const KeepFrame& frame,
                                      std::uint32_t first, std::span<const std::uint64_t> flying) {
  // The node after a child's subtree and inside its parent's is the
  // parent's next child, found without reading the node.
  const std::uint32_t end = frame.subtree_end[*px.tree.nodes[first].parent];
  const UnvisitedRows rows(px, frame, flying);
  std::uint32_t last = rows.last_run_standing(first, end);
  for (std::uint32_t next = frame.subtree_end[last];
       next < end && rows.copyable(next) && unvisited_joins(px, last, next);
       next = frame.subtree_end[last]) {
    last = next;
  }
  return last;
}

// A run of siblings whose parts of last pass's lists join end to end is
// appended as one part: each sibling's append would move its ranges as far
// as the one before it moved, and nothing is drawn between them, so the
// lists, the marked glyph pages and the shifted entries are the ones the
// siblings copied one by one leave.
std::uint32_t keep_copy_unvisited(const PaintCx& px, KeepFrame& frame, std::uint32_t first,
                                  std::uint32_t last, std::uint64_t& draw_items) {
  DisplayList& list = px.paint.display_list;
  // The subtrees' rows hold last pass's; their entries move with the lists.
  KeepEntry run = list.keep[first];
  for (KeepRange KeepEntry::*r : kEntryRanges)
    (run.*r).end = (list.keep[last].*r).end;
  const std::uint32_t size = frame.subtree_end[last] - first;
  const EntryShifts shifts =
      append_subtree_lists(px, run, first, first, draw_items, frame.rows_in_place);
  shift_entries(std::span(list.keep).subspan(first, size), shifts);
  px.paint.pass.keep.kept_nodes += size;
  if (frame.checked && last != first) frame.checked->unvisited.push_back({first, last});
  return size;
}

namespace {

template <class T>
bool same_bits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <class T>
bool same_optional_bits(const std::optional<T>& a, const std::optional<T>& b) {
  return a.has_value() == b.has_value() && (!a || same_bits(*a, *b));
}

// Aggregates of floats alone, which have no padding to compare.
static_assert(sizeof(SoftClip) == 12 * sizeof(float));
static_assert(sizeof(RoundedClip) == 8 * sizeof(float));
static_assert(sizeof(SnapHint) == 8 * sizeof(float));
static_assert(sizeof(Color) == 4 * sizeof(float));
// The comparison below names every field; a record that grows must be
// named there too, or a kept row would be copied past a change.
static_assert(sizeof(PaintRecord) == 292, "paint_records_equal names every PaintRecord field");

bool same_clip(const WalkClip& a, const WalkClip& b) {
  return same_bits(a.current, b.current) && same_optional_bits(a.rounded, b.rounded) &&
         same_bits(a.visible, b.visible);
}

}  // namespace

bool paint_records_equal(const PaintRecord& a, const PaintRecord& b) {
  const auto floats = [](const PaintRecord& r) {
    return std::array{r.opacity[0],     r.opacity[1],     r.first_child_opacity,
                      r.layer_opacity,  r.layer_bounds.x, r.layer_bounds.y,
                      r.layer_bounds.z, r.layer_bounds.w, r.layer_limit,
                      r.scale,          r.blur,           r.flight_scale,
                      r.scale_shift_x,  r.scale_shift_y,  r.origin_x,
                      r.origin_y,       r.offset_y,       r.offset_x,
                      r.flight_undo_x,  r.flight_undo_y,  r.wash_amount,
                      r.hover};
  };
  const auto words = [](const PaintRecord& r) {
    return std::array<std::uint32_t, 10>{
        r.wash_set ? 1u : 0u, r.owner,      r.rotation,  r.in_cache_layer, r.skip, r.hidden,
        r.raster_mode,        r.snap_blend, r.unsnapped, r.no_layout_frame};
  };
  return same_clip(a.clip, b.clip) && same_bits(floats(a), floats(b)) && words(a) == words(b) &&
         same_bits(a.wash, b.wash) && same_optional_bits(a.snap_hint, b.snap_hint);
}

void finish_keep(const PaintCx& px, KeepFrame& frame, std::vector<LayerScope>& layers,
                 std::uint64_t draw_items, PendingCacheLayer* cache) {
  keep_close_subtrees(px, frame, layers, std::nullopt, draw_items, cache);
  KeepState& keep = px.paint.pass.keep;
  if (keep.recording) {
    set_subtree_ends(px, frame);
  } else {
    px.paint.display_list.keep.clear();
  }
  if (keep.recording && env::paint_keep_log()) write_summary(px);
}

}  // namespace tarn
