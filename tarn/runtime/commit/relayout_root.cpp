#include "tarn/runtime/commit/relayout_root.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "platform/flexgrid/style.h"
#include "tarn-layout/packed_style.h"
#include "tarn-layout/store.h"
#include "tarn-layout/view.h"
#include "tarn/runtime/anchor/chain.h"
#include "tarn/runtime/anchor/layout_results.h"
#include "tarn/runtime/commit/text_layout.h"
#include "tarn/runtime/tree/retained_node.h"

namespace tarn {
namespace {

using flexgrid::AvailableSpace;
using flexgrid::Length;

class Relayout {
 public:
  Relayout(const RelayoutMetrics& m, TextContext& text, LayoutStore& store, std::uint32_t root,
           std::vector<RetainedNode>& nodes, ListVisits visits)
      : m_(m), text_(text), store_(store), root_(root), nodes_(nodes), visits_(std::move(visits)) {
    reach_.rest_from = static_cast<std::uint32_t>(nodes.size());
  }

  RelayoutVisits run(RunsCarried carried, NodesMade made, const commit::CarriedTexts* texts) {
    commit::MeasuredLeaves leaves(visits_.texts);
    // Nodes made afresh have no layout kept: the lay-out measures each text.
    std::optional<commit::LeafTexts> read;
    if (made == NodesMade::Afresh) read.emplace(nodes_, visits_.texts, text_, m_.scale);
    commit::LeafTexts* texts_read = read ? &*read : nullptr;
    lay_out(leaves, texts_read);
    if (fit_aspects()) lay_out(leaves, texts_read);
    // Nodes made afresh hold a fresh node's +0 insets until a read-back
    // gives them theirs: nothing before the first one writes a node's
    // insets (there is no old list for the flatten to take boxes from or
    // the carry to hand texts on from, and the layouts write the store).
    ReadBackContext cx{m_.scrolls, m_.width, m_.height,
                       made == NodesMade::Afresh ? HeldInsets::Zero : HeldInsets::Any};
    read_back(cx);
    if (limit_anchored()) {
      cx.held = HeldInsets::Any;
      lay_out(leaves, texts_read);
      read_back(cx);
    }
    const bool as_old = carried == RunsCarried::AsOld;
    commit::LaidTexts laid =
        commit::lay_out_texts(text_, nodes_, visits_.texts, m_.scale, std::move(leaves),
                              as_old ? texts : nullptr, as_old ? &reach_ : nullptr);
    RelayoutVisits out{std::move(visits_.placed_after_layout), std::move(visits_.texts),
                       std::nullopt, std::move(laid)};
    if (as_old) out.read_again = std::move(reach_);
    return out;
  }

 private:
  void lay_out(commit::MeasuredLeaves& leaves, commit::LeafTexts* read) {
    commit::CommitLeafMeasure measure(nodes_, text_, m_.scale, &leaves, read);
    LayoutTreeView view(store_, &measure, &laid_out_slots_);
    const AvailableSpace height =
        m_.fit_height ? AvailableSpace::max_content() : AvailableSpace::definite(m_.height);
    view.layout_root(root_, {AvailableSpace::definite(m_.width), height});
  }

  LayoutNode& layout_of(const RetainedNode& node) { return store_.node(node.layout_index); }

  // The read-back must reach the anchored nodes and the owners of the
  // boxes the layouts wrote, in index order; when the layouts wrote more
  // than one box in eight, it reads the whole list, which then costs less.
  void read_back(const ReadBackContext& cx) {
    if (laid_out_slots_.size() > nodes_.size() / 8) {
      apply_layout_results(cx, store_, nodes_, visits_.anchored);
      reach_.rest_from = 0;
      return;
    }
    std::vector<std::uint32_t> to_reach;
    to_reach.reserve(visits_.anchored.size() + laid_out_slots_.size());
    to_reach.assign(visits_.anchored.begin(), visits_.anchored.end());
    const LayoutStore::SlotClaims claims = store_.claims();
    for (const std::uint32_t slot : laid_out_slots_) {
      if (slot >= claims.size()) base::fatal("relayout: written slot out of range");
      const std::uint32_t owner = claims.owner(slot);
      if (owner >= nodes_.size() || nodes_[owner].layout_index != slot)
        base::fatal("relayout: a written slot without its node");
      to_reach.push_back(owner);
    }
    const auto laid_out = to_reach.begin() + static_cast<std::ptrdiff_t>(visits_.anchored.size());
    std::sort(laid_out, to_reach.end());
    std::inplace_merge(to_reach.begin(), laid_out, to_reach.end());
    join_reach(apply_layout_results(cx, store_, nodes_, visits_.anchored, to_reach));
  }

  // What a further read-back reached joins what the earlier ones did.
  void join_reach(ReadBackReach reach) {
    reach_.rest_from = std::min(reach_.rest_from, reach.rest_from);
    if (reach_.entered.empty()) {
      reach_.entered = std::move(reach.entered);
      return;
    }
    std::vector<std::uint32_t> joined;
    joined.reserve(reach_.entered.size() + reach.entered.size());
    std::ranges::set_union(reach_.entered, reach.entered, std::back_inserter(joined));
    reach_.entered = std::move(joined);
  }

  // Queues the node dirty and clears its cache and its ancestors' caches,
  // up to the first ancestor whose cache is already empty.
  void invalidate(std::size_t index, PackedStyle style) {
    LayoutNode& n = layout_of(nodes_[index]);
    if (!n.dirty()) {
      n.children_word |= LayoutNode::kDirty;
      store_.dirty.push_back(nodes_[index].layout_index);
    }
    n.style = std::move(style);
    clear_node_cache(n);
    for (std::optional<std::uint32_t> at = nodes_[index].parent; at; at = nodes_[*at].parent) {
      if (*at >= nodes_.size()) base::fatal("relayout: parent out of range");
      LayoutNode& up = layout_of(nodes_[*at]);
      if (node_cache_empty(up)) break;
      clear_node_cache(up);
    }
  }

  bool fit_aspects() {
    for (const std::uint32_t i : visits_.aspect_fitted) {
      const RetainedNode& node = nodes_[i];
      const AlternateStyle& alternate = *(*node.semantic_record)->alternate;
      const float r = alternate.aspect_hint;
      const LayoutNode& n = layout_of(node);
      const float w = n.size[0], h = n.size[1];
      float fitted_w = std::isnan(w) ? h * r : std::min(w, h * r);
      fitted_w = std::max(fitted_w, 0.0f);
      flexgrid::FullStyle full = unpack_layout_style(alternate.style);
      full.size = {Length::points(fitted_w), Length::points(fitted_w / r)};
      full.aspect_ratio.reset();
      full.flex_basis = Length::auto_();
      full.flex_grow = 0.0f;
      full.flex_shrink = 0.0f;
      invalidate(i, pack_layout_style(full));
    }
    return !visits_.aspect_fitted.empty();
  }

  bool limit_anchored() {
    bool limited = false;
    for (const std::uint32_t i : visits_.side_limited) {
      const AnchorSpec& anchor = *nodes_[i].anchor();
      const std::optional<std::size_t> target = anchor_target(nodes_, i);
      if (!target) continue;
      if (limit_one(i, anchor, node_visual_rect(nodes_, m_.scrolls, *target, m_.width, m_.height)))
        limited = true;
    }
    return limited;
  }

  // Limits the node to the larger side of its anchor when it fits on
  // neither; whether it was limited.
  bool limit_one(std::size_t i, const AnchorSpec& anchor, const std::array<float, 4>& t) {
    const float s = std::max(anchor_chain_scale(nodes_, i), 0.001f);
    const float g = anchor.gap * s;
    const bool vertical = anchor.side == AnchorSide::Top || anchor.side == AnchorSide::Bottom;
    const float extent_of_window = vertical ? m_.height : m_.width;
    const float near = vertical ? t[1] : t[0];
    const float far = vertical ? t[3] : t[2];
    const float after = extent_of_window - kAnchorMargin - (far + g);
    const float before = near - g - kAnchorMargin;
    const float extent = (vertical ? nodes_[i].size.y : nodes_[i].size.x) * s;
    const bool prefers_before = anchor.side == AnchorSide::Top || anchor.side == AnchorSide::Left;
    const float preferred = prefers_before ? before : after;
    const float other = prefers_before ? after : before;
    if (preferred >= extent || other >= extent) return false;
    const float larger = std::isnan(after)    ? before
                         : std::isnan(before) ? after
                                              : std::max(after, before);
    const float limit = std::max(std::floor(larger - 0.5f), 0.0f) / s;
    PackedStyle style = layout_of(nodes_[i]).style;
    if (vertical) {
      style.set_max_height(Dimension::points(limit));
    } else {
      style.set_max_width(Dimension::points(limit));
    }
    invalidate(i, std::move(style));
    return true;
  }

  const RelayoutMetrics& m_;
  TextContext& text_;
  LayoutStore& store_;
  std::uint32_t root_;
  std::vector<RetainedNode>& nodes_;
  ListVisits visits_;
  // The slots whose boxes this relayout's layouts wrote.
  std::vector<std::uint32_t> laid_out_slots_;
  // What the read-backs so far reached.
  ReadBackReach reach_;
};

// Over a span, whose start and size the appends cannot change, rather
// than the vector, which the loop would read again after each append.
// Inline: a list is thousands of nodes, and a call each costs more than
// the test.
[[gnu::always_inline]] inline void visit(ListVisits& visits, std::span<const RetainedNode> nodes,
                                         std::uint32_t i) {
  note_list_visit(visits, nodes[i], i);
}

void visit_all(ListVisits& visits, std::span<const RetainedNode> nodes, std::uint32_t from,
               std::uint32_t to) {
  for (std::uint32_t i = from; i < to; ++i)
    visit(visits, nodes, i);
}

}  // namespace

bool relayout_visits(const RetainedNode& node) {
  return aspect_fitted(node) || node.anchor() != nullptr || node.text;
}

commit::RunShape run_shape(std::span<const RetainedNode> run) {
  commit::RunShape shape;
  shape.ids_follow = true;
  shape.texts_only = true;
  for (std::uint32_t k = 0; k < run.size(); ++k) {
    if (relayout_visits(run[k])) {
      shape.visited.push_back(k);
      shape.texts_only = shape.texts_only && !aspect_fitted(run[k]) && run[k].anchor() == nullptr;
    }
    shape.ids_follow = shape.ids_follow && run[k].node_id == run.front().node_id + k;
  }
  return shape;
}

// The record at the run's visit `k`.
void visit_in_run(ListVisits& visits, std::span<const RetainedNode> nodes,
                  const commit::CarriedRun& run, std::uint32_t k) {
  if (k >= run.count) base::fatal("relayout: a run's visit beyond the run");
  if (run.texts_only) {
    visits.texts.push_back(run.start + k);
  } else {
    visit(visits, nodes, run.start + k);
  }
}

// The records at a run's visits one by one: out of line, as nearly every
// run is a few texts, which the pass lists inline.
[[gnu::noinline]] void visit_run(ListVisits& visits, std::span<const RetainedNode> nodes,
                                 const commit::CarriedRun& run) {
  for (std::uint32_t bits = run.near_visits; bits != 0; bits &= bits - 1)
    visit_in_run(visits, nodes, run, static_cast<std::uint32_t>(std::countr_zero(bits)));
  if (run.far != nullptr)
    for (const std::uint32_t k : run.far->visited.far())
      visit_in_run(visits, nodes, run, k);
}

// Whether every visit in the run's word lies in the run.
bool near_within(const commit::CarriedRun& run) {
  return run.count >= commit::RunOffsets::kNear || (run.near_visits >> run.count) == 0;
}

// The nodes between the runs are walked as a list without runs is, and a
// run that does not fit where the walk stands is walked with them.
ListVisits find_list_visits(std::span<const RetainedNode> nodes,
                            std::span<const commit::CarriedRun> shaped) {
  ListVisits visits;
  std::uint32_t i = 0;
  for (const commit::CarriedRun& run : shaped) {
    if (run.start < i || run.start > nodes.size() || run.count > nodes.size() - run.start) continue;
    if (i < run.start) visit_all(visits, nodes, i, run.start);
    i = run.start;
    if (run.texts_only && run.far == nullptr && near_within(run)) {
      for (std::uint32_t bits = run.near_visits; bits != 0; bits &= bits - 1)
        visits.texts.push_back(i + static_cast<std::uint32_t>(std::countr_zero(bits)));
    } else {
      visit_run(visits, nodes, run);
    }
    i += run.count;
  }
  visit_all(visits, nodes, i, static_cast<std::uint32_t>(nodes.size()));
  return visits;
}

RelayoutVisits relayout_root(const RelayoutMetrics& metrics, TextContext& text, LayoutStore& store,
                             std::uint32_t root, std::vector<RetainedNode>& nodes) {
  ListVisits visits = find_list_visits(nodes);
  return Relayout(metrics, text, store, root, nodes, std::move(visits))
      .run(RunsCarried::Changed, NodesMade::Otherwise, nullptr);
}

RelayoutVisits relayout_root(const RelayoutMetrics& metrics, TextContext& text, LayoutStore& store,
                             std::uint32_t root, std::vector<RetainedNode>& nodes,
                             RunsCarried carried, NodesMade made, ListVisits visits,
                             const commit::CarriedTexts* texts) {
  return Relayout(metrics, text, store, root, nodes, std::move(visits)).run(carried, made, texts);
}

}  // namespace tarn
