#include "tarn/runtime/commit/apply_growth.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "tarn-layout/packed_style.h"
#include "tarn-layout/store.h"
#include "tarn/runtime/commit/id_tables.h"
#include "tarn/runtime/commit/paths.h"
#include "tarn/runtime/key_index/key_paths.h"
#include "tarn/runtime/metrics/window_metrics.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/paint/records/paint_state.h"
#include "tarn/runtime/scroll/scroll_services.h"
#include "tarn/runtime/scroll/scroll_state_at.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/virtual_list/handoff.h"
#include "tarn/runtime/virtual_list/row_reorder/shifts.h"
#include "tarn/runtime/virtual_list/table.h"
#include "tarn/states/handler_cx.h"

namespace tarn {

bool row_follower_settled(const SpringFollower& f) {
  return f.within_settle(std::fabs(f.goal - f.position), std::fabs(f.velocity)) && f.slack <= 0.01f;
}

std::optional<RowState> row_state_of(const RowStateInputs& row) {
  if (!row.in_window) return std::nullopt;
  const bool moving = row.shift != 0.0f ||
                      (row.mode && row.follower != nullptr && !row_follower_settled(*row.follower));
  if (!moving && !row.neighbour) return std::nullopt;
  return RowState{
      .moving = moving, .shift = row.shift, .mode = row.mode, .neighbour = row.neighbour};
}

namespace commit {
namespace {

constexpr float kMoved = 0.0001f;
constexpr double kFoldDelay = 0.15;
constexpr double kHoldFrom = 0.12;
constexpr double kHoldUntil = 0.4;
constexpr float kWidthSlack = 0.25f;
constexpr float kResponseScale = 1.15f;
constexpr std::int32_t kNoOwnSpring = static_cast<std::int32_t>(RowSpringKind::None);
// A list request of this kind asks the rows that still move to count as
// growing under the hand-off.
constexpr std::uint8_t kFollowRequest = 1;

using IdSet = std::unordered_set<std::uint64_t, base::FxIdHash>;

float height_of(const RetainedNode& n) {
  return n.laid_rect[3] - n.laid_rect[1];
}

bool is_scroll_container(const RetainedNode& n) {
  return n.semantics && (*n.semantics)->scroll != ScrollSetting::None;
}

bool sticks_to_end(const RetainedNode& n) {
  return n.semantics && (*n.semantics)->scroll == ScrollSetting::FollowsEnd;
}

std::optional<RowSpring> own_spring(const RetainedNode& row) {
  if (!row.list || !(*row.list)->row_spring) return std::nullopt;
  const RowSpring& s = *(*row.list)->row_spring;
  if (s.kind == RowSpringKind::None) return std::nullopt;
  return s;
}

// The row gap of a list's layout style: a length as it stands, a
// percentage as 0.
float row_gap_of(const PackedStyle& style) {
  const flexgrid::Length gap = unpack_layout_style(style).gap.height;
  switch (gap.kind()) {
    case flexgrid::Length::Points:
      return gap.value();
    case flexgrid::Length::Percent:
      return 0.0f;
    default:
      base::fatal("apply_growth: a row gap that is neither a length nor a percentage");
  }
}

// A follower at rest where it stands: kind, own spring, floor and its
// bytes stay.
void snap_follower(SpringFollower& f, float h) {
  f.position = h;
  f.goal = h;
  f.velocity = 0.0f;
  f.lead_mode = LeadMode::None;
  f.lead_a = 0.0f;
  f.lead_b = 0.0f;
  f.pin_pending = 0;
  f.pin = 0.0f;
  f.aux_pending = 0;
  f.aux = 0.0f;
  f.ramp_time = 0.0f;
  f.elapsed = 0.0f;
  f.slack = 0.0f;
  f.distance = 0.0f;
  f.absorbed = 0.0f;
  f.boost = 0.0f;
}

GrowthRow growth_row_of(const SpringFollower& f) {
  return GrowthRow{f.position,
                   f.velocity,
                   f.goal,
                   f.remaining_lead(f.position),
                   static_cast<std::int32_t>(f.mode),
                   SpringDesc{f.duration, f.bounce}};
}

bool same_spring(const SpringFollower& a, const SpringFollower& b) {
  if (a.mode != b.mode || a.duration != b.duration || a.bounce != b.bounce) return false;
  return a.mode != static_cast<std::uint32_t>(RowSpringKind::Capped) || a.slack_cap == b.slack_cap;
}

// One pass over one growth list, as its steps.
class GrowthPass {
 public:
  GrowthPass(const GrowthRecords& records, std::uint32_t list, std::span<const RetainedNode> nodes,
             const LayoutStore& store, const GrowthCommit& commit, RowStates& row_states)
      : records_(records),
        list_(list),
        nodes_(nodes),
        store_(store),
        c_(commit),
        now_(commit.clock),
        row_states_(row_states) {}

  void run() {
    list_flags();
    take_state();
    collect_rows();
    find_virtual_list();
    order_with_folding_rows();
    measure_list();
    width_hold();
    decide_handoff();
    keep_window();
    for (std::size_t k = 0; k < rows_.size(); ++k)
      grow_row(k);
    update_runs();
    anchor_grown_rows();
    set_flags();
    update_reorder();
    keep_or_drop_joined();
    leave_row_states();
    put_state_back();
  }

 private:
  [[nodiscard]] const RetainedNode& list_node() const { return nodes_[list_]; }

  // A node that was leaving is no counterpart: coming back, it enters anew.
  [[nodiscard]] std::optional<std::uint32_t> old_index(std::uint64_t id) const {
    const std::optional<std::uint32_t> found = records_.tree.node_ids.find(id);
    if (!found || *found >= records_.tree.nodes.size()) return std::nullopt;
    const RetainedNode& old = records_.tree.nodes[*found];
    if (old.node_id != id || old.detached) return std::nullopt;
    return found;
  }

  [[nodiscard]] SpringFollower* follower(std::uint64_t id) {
    const auto f = records_.motion.growth_followers.find(id);
    return f == records_.motion.growth_followers.end() ? nullptr : &f->second;
  }

  void list_flags() {
    list_new_ = !old_index(list_node().node_id);
    entering_ = c_.instant || list_new_;
    rows_enter_ = c_.skip_presence || list_new_;
    entry_ = records_.lists.find_entry(list_node().path);
    if (entry_ != nullptr) viewport_flags(entry_->list.viewport_path);
  }

  // A virtual list's rows move only while its viewport follows its end or
  // an anchor or reveal inside it asks them to.
  void viewport_flags(const std::string& viewport) {
    anchor_pending_ = std::ranges::any_of(
        records_.scroll.requests.reveals(),
        [&](const scroll::RevealRequest& r) { return r.container_path == viewport; });
    reveal_inside_ = reveal_targets(viewport);
    const bool anchored =
        std::ranges::any_of(records_.scroll.requests.anchors(),
                            [&](const ScrollAnchor& a) { return a.container_path == viewport; });
    const ScrollState* state = scroll_state_at(records_.tree, records_.scroll.states, viewport);
    if (anchored || state == nullptr) {
      reveal_inside_ = false;
      return;
    }
    const bool follows = follows_end(*state, viewport);
    steady_ = follows || reveal_inside_;
    reveal_inside_ = reveal_inside_ && !follows;
    not_following_ = !follows;
  }

  // A viewport follows its end while its state says so, or while it is a
  // container that sticks to its end.
  [[nodiscard]] bool follows_end(const ScrollState& state, std::string_view viewport) const {
    if (state.follow_mode == FollowMode::FollowsEnd) return true;
    for (std::optional<std::uint32_t> at = list_node().parent; at; at = nodes_[*at].parent)
      if (nodes_[*at].path == viewport) return sticks_to_end(nodes_[*at]);
    return false;
  }

  // Whether the first element a reveal request names lies in the viewport.
  [[nodiscard]] bool reveal_targets(std::string_view viewport) const {
    for (const RevealRequest& request : c_.cx.reveal_requests) {
      const std::optional<std::uint32_t> target = first_match(request);
      if (!target) continue;
      for (std::optional<std::uint32_t> at = nodes_[*target].parent; at; at = nodes_[*at].parent) {
        if (!is_scroll_container(nodes_[*at])) continue;
        if (nodes_[*at].path == viewport) return true;
        break;
      }
    }
    return false;
  }

  [[nodiscard]] std::optional<std::uint32_t> first_match(const RevealRequest& request) const {
    for (std::uint32_t i = 0; i < nodes_.size(); ++i) {
      const RetainedNode& n = nodes_[i];
      if (n.path != request.name && n.key != request.name) continue;
      if (n.parent && !path_matches(nodes_[*n.parent].path, request.scope)) continue;
      return i;
    }
    return std::nullopt;
  }

  void take_state() {
    const auto found = records_.motion.growth_states.find(list_node().node_id);
    had_state_ = found != records_.motion.growth_states.end();
    if (had_state_) {
      state_ = std::move(found->second);
      records_.motion.growth_states.erase(found);
    }
    may_animate_ = had_state_ && c_.cx.urgency < 3;
    first_for_list_ = !may_animate_ || c_.first_commit;
    reduced_ = records_.motion.reduced_motion != 0;
  }

  void collect_rows() {
    for (std::uint32_t i = list_ + 1; i < nodes_.size(); ++i) {
      if (nodes_[i].parent == list_) {
        row_position_.emplace(nodes_[i].node_id, rows_.size());
        rows_.push_back(i);
      }
    }
  }

  void find_virtual_list() {
    // The virtual list keeps no pending-window bytes, so its window is
    // never pending here.
    virtual_ = entry_ != nullptr;
  }

  // Rows that left keep their place in the order while they fold.
  void order_with_folding_rows() {
    std::size_t cursor = 0;
    const auto append_rows = [&](std::size_t end) {
      for (std::size_t k = cursor; k < end && k < rows_.size(); ++k)
        append(nodes_[rows_[k]].node_id);
    };
    for (const std::uint64_t id : state_.order) {
      const auto row = row_position_.find(id);
      if (row == row_position_.end()) {
        leave_row(id);
        continue;
      }
      const std::size_t at = row->second;
      append_rows(at >= cursor ? at : rows_.size());
      append(id);
      cursor = at >= cursor ? at + 1 : rows_.size();
    }
    append_rows(rows_.size());
  }

  void append(std::uint64_t id) {
    if (in_order_.insert(id).second) order_.push_back(id);
  }

  void leave_row(std::uint64_t id) {
    const bool no_fold = !may_animate_ || rows_enter_ || left_window(id);
    SpringFollower* f = follower(id);
    const bool tracked = virtual_ && !c_.live_tracks.empty() && c_.live_tracks.contains(id);
    if (f == nullptr || !(f->position > 0.01f) || no_fold || tracked) {
      records_.motion.growth_followers.erase(id);
      state_.fold_times.erase(id);
      return;
    }
    if (!state_.fold_times.contains(id)) {
      const bool own = f->mode != static_cast<std::uint32_t>(kNoOwnSpring);
      state_.fold_times.emplace(id, own ? now_ : now_ + kFoldDelay);
      if (own) folding_.push_back(id);
    }
    append(id);
  }

  // A row of a virtual list that is still one of the list's rows left
  // only the window: it was scrolled away, not removed, and does not fold.
  [[nodiscard]] bool left_window(std::uint64_t id) const {
    if (!virtual_) return false;
    const std::optional<std::uint32_t> old = old_index(id);
    if (!old) return false;
    const std::optional<std::string>& key = records_.tree.nodes[*old].key;
    return key && entry_->list.index_of_key(*key).has_value();
  }

  void measure_list() {
    const RetainedNode& l = list_node();
    top_ = l.laid_rect[1];
    width_ = l.laid_rect[2] - l.laid_rect[0];
    state_.gap = row_gap_of(store_.node(l.layout_index).style);
    if (rows_.empty()) {
      state_.trail = height_of(l) - state_.lead;
    } else {
      state_.lead = nodes_[rows_.front()].laid_rect[1] - top_;
      state_.trail = l.laid_rect[3] - nodes_[rows_.back()].laid_rect[3];
    }
    // The handler context carries no layout-motion request, so rows follow
    // with the list's own spring.
    response_ = kResponseScale * l.spring_duration;
  }

  void width_hold() {
    const std::array<float, 2> window{records_.metrics.logical_width,
                                      records_.metrics.logical_height};
    if (!may_animate_) {
      state_.hold.reset();
      state_.held_heights.clear();
      state_.window_size = window;
      return;
    }
    size_changed_ = window != state_.window_size || landed(list_);
    state_.window_size = window;
    if (c_.first_commit || reduced_ || !hold_active()) {
      state_.hold.reset();
      state_.held_heights.clear();
      return;
    }
    if (std::fabs(width_ - state_.last_width) > kWidthSlack)
      state_.hold = WidthHold{now_ + kHoldFrom, now_ + kHoldUntil};
  }

  [[nodiscard]] bool landed(std::uint32_t i) const {
    return i < c_.landing.size() && c_.landing[i] != 0;
  }

  [[nodiscard]] bool hold_active() {
    if (steady_) return true;
    if (!anchor_pending_) return false;
    if (!state_.held_heights.empty()) return true;
    return std::ranges::any_of(rows_, [&](std::uint32_t r) {
      const SpringFollower* f = follower(nodes_[r].node_id);
      return f != nullptr && !row_follower_settled(*f);
    });
  }

  // A list that grows into the element below it hands its moving rows to
  // the row a handler inserted at urgency 1: the record is made from the
  // frames the scene still shows, before the rows take their new heights.
  // A new record needs a row request naming a row of the built window;
  // without one, the last record stays in force while the window holds.
  void decide_handoff() {
    if (first_for_list_ || c_.instant_marked || size_changed_ || reduced_ || c_.cx.urgency != 1 ||
        list_new_ || entry_ == nullptr || (state_.hold && now_ < state_.hold->from))
      return;
    if (std::ranges::none_of(c_.cx.list_requests,
                             [&](const ListRequest& r) { return names_list(r.name); }))
      return;
    const std::optional<std::uint32_t> viewport = handoff_viewport();
    if (!viewport) return;
    const bool window_held =
        std::fabs(entry_->list.space_before - state_.window_offset) < 1.0f / 64.0f;
    handoff_active_ = state_.handoff && window_held;
    const ListRowRequest* row = last_row_request();
    if (row == nullptr) return;
    const std::optional<std::size_t> at = entry_->list.index_of_key(row->row_key);
    if (!at || *at < entry_->list.window_start || *at >= entry_->list.window_end) return;
    std::optional<Handoff> built = build_handoff(
        HandoffInputs{records_.tree, records_.motion.scene, records_.motion.growth_followers,
                      nodes_, *viewport, list_, row->row_key, row->position});
    if (!built) return;
    state_.handoff = std::move(built);
    handoff_active_ = true;
  }

  [[nodiscard]] bool names_list(std::string_view name) const {
    const RetainedNode& l = list_node();
    return l.path == name || (l.key && key_path_matches(name, l.path.view(), *l.key));
  }

  [[nodiscard]] const ListRowRequest* last_row_request() const {
    const auto& requests = c_.cx.row_requests;
    const auto found =
        std::ranges::find_if(requests.rbegin(), requests.rend(),
                             [&](const ListRowRequest& r) { return names_list(r.name); });
    return found == requests.rend() ? nullptr : &*found;
  }

  // The list's viewport, when the list is its lowest child and it follows
  // its end.
  [[nodiscard]] std::optional<std::uint32_t> handoff_viewport() const {
    const std::optional<std::uint32_t> viewport = list_node().parent;
    if (!viewport || entry_->list.row_keys.empty() ||
        nodes_[*viewport].path != entry_->list.viewport_path)
      return std::nullopt;
    const ScrollState* state =
        scroll_state_at(records_.tree, records_.scroll.states, entry_->list.viewport_path);
    if (state == nullptr || !follows_end(*state, entry_->list.viewport_path)) return std::nullopt;
    const float list_bottom = list_node().laid_rect[3];
    for (std::uint32_t i = list_ + 1; i < nodes_.size(); ++i)
      if (nodes_[i].parent == viewport && nodes_[i].laid_rect[3] > list_bottom) return std::nullopt;
    return viewport;
  }

  void keep_window() {
    state_.window_offset = virtual_ ? entry_->list.space_before : 0.0f;
    state_.last_width = width_;
  }

  void grow_row(std::size_t k) {
    const std::uint32_t r = rows_[k];
    const RetainedNode& row = nodes_[r];
    const std::uint64_t id = row.node_id;
    const float h = height_of(row);
    state_.fold_times.erase(id);
    state_.row_offsets[id] = row.laid_rect[1] - top_;
    SpringFollower* existing = follower(id);
    const bool moving = (existing != nullptr && !row_follower_settled(*existing)) ||
                        state_.held_heights.contains(id);
    const bool blocked =
        reveal_inside_ && existing == nullptr ? true : !((moving && anchor_pending_) || steady_);
    const bool in_window = !blocked && in_handoff_window(row);
    const float floor = row_floor(row, existing);
    SpringFollower& f = existing != nullptr ? *existing : new_follower(row, h, in_window);
    set_kind(f, row, floor);
    if (must_snap(f, h, blocked, in_window)) {
      snap_follower(f, h);
      state_.held_heights.erase(id);
      std::erase_if(state_.fold_holds, [&](const HeldFold& held) { return held.row == id; });
      return;
    }
    animate_row(k, f, h);
  }

  // Shrinking, a row is never drawn shorter than what keeps the space below
  // its old bottom on screen: its old rectangle scaled to the shown height.
  [[nodiscard]] float row_floor(const RetainedNode& row, const SpringFollower* f) const {
    constexpr float kNone = std::numeric_limits<float>::infinity();
    if (!own_spring(row) || f == nullptr || !(f->position > 0.5f)) return kNone;
    if (records_.paint.painted.size() < records_.tree.nodes.size() || records_.tree.nodes.empty())
      return kNone;
    const std::optional<std::uint32_t> old = old_index(row.node_id);
    if (!old) return kNone;
    const Rect& was = records_.paint.painted[*old].rect;
    const float ratio = was.height / f->position;
    if (!(ratio > 0.01f)) return kNone;
    // The row's clip is unbounded, so the window's bottom bounds it.
    const float bottom = records_.metrics.logical_height;
    return f->position + (bottom - was.y - was.height) / ratio;
  }

  // Under a hand-off, the rows of the list's built window may grow while
  // the commit places everything else at once.
  [[nodiscard]] bool in_handoff_window(const RetainedNode& row) const {
    return handoff_active_ && in_built_window(row);
  }

  SpringFollower& new_follower(const RetainedNode& row, float h, bool in_window) {
    SpringFollower& f = records_.motion.growth_followers[row.node_id];
    f.mode = static_cast<std::uint32_t>(kNoOwnSpring);
    // Rows of a list that enters as a whole start at their full height,
    // unless a hand-off grows them.
    if (may_animate_ && (!rows_enter_ || in_window)) {
      f.position = f.goal = 0.0f;
      f.min_duration = response_;
      if (own_spring(row)) growing_in_.push_back(row.node_id);
    } else {
      f.position = f.goal = h;
      f.min_duration = 0.0f;
    }
    return f;
  }

  // The text records carry no fill yet, so no row is filling: its own
  // spring, when it has one, moves it.
  static void set_kind(SpringFollower& f, const RetainedNode& row, float floor) {
    f.growth = 0;
    f.scaled = 0;
    if (const std::optional<RowSpring> own = own_spring(row)) {
      f.mode = static_cast<std::uint32_t>(own->kind);
      f.slack_cap = own->limit;
      f.duration = own->duration;
      f.bounce = own->bounce;
    } else {
      f.mode = static_cast<std::uint32_t>(kNoOwnSpring);
      f.pin_pending = 0;
      f.backwards = 0;
    }
    f.floor = floor;
  }

  [[nodiscard]] bool must_snap(const SpringFollower& f, float h, bool blocked,
                               bool in_window) const {
    if (c_.cx.urgency > 2 || first_for_list_ || reduced_ || blocked) return true;
    // Rows that are not filling jump to a height the window's size gave
    // them; an entering list animates only rows in the handed-off window.
    const bool may_change = !size_changed_ && (!entering_ || in_window);
    return std::fabs(h - f.goal) > kMoved && !may_change;
  }

  void animate_row(std::size_t k, SpringFollower& f, float h) {
    const std::uint64_t id = nodes_[rows_[k]].node_id;
    if (state_.hold && now_ < state_.hold->from) {
      state_.held_heights[id] = h;
      return;
    }
    state_.held_heights.erase(id);
    if (std::fabs(h - f.goal) > kMoved) f.min_duration = response_;
    const bool live_lead = f.remaining_lead(f.position) > 0.0f;
    const bool had_goal = f.goal > kMoved && f.mode != static_cast<std::uint32_t>(kNoOwnSpring);
    if (h > f.goal + kMoved && (live_lead || had_goal)) grown_.push_back(rows_[k]);
    // More height to come: bottom-follow's follower starts over.
    if (h > f.goal + kMoved) state_.restart = true;
    f.retarget(h);
  }

  // Rows that appear or fold together next to each other move as one block.
  void update_runs() {
    if (c_.first_commit || c_.cx.urgency > 2 || reduced_) {
      state_.runs.clear();
      return;
    }
    check_runs();
    for (const std::uint64_t id : folding_)
      if (SpringFollower* f = follower(id)) f->retarget(0.0f);
    build_runs(growing_in_);
    build_runs(folding_);
  }

  void check_runs() {
    if (state_.runs.empty()) return;
    GrowthMap<std::uint64_t> position;
    for (std::size_t k = 0; k < order_.size(); ++k)
      position.emplace(order_[k], k);
    const auto position_of = [&](std::uint64_t id) -> std::optional<std::uint64_t> {
      const auto at = position.find(id);
      if (at == position.end()) return std::nullopt;
      return at->second;
    };
    std::vector<GrowthRun> kept;
    for (GrowthRun& run : state_.runs) {
      GrowthRows rows = followers_as_rows(run.row_ids);
      std::optional<GrowthRun> held = std::move(run);
      if (GrowthRun::check(held, position_of, rows)) {
        kept.push_back(std::move(*held));
        continue;
      }
      // A dissolved run's half-grown rows go on at its speed.
      for (const auto& [id, row] : rows)
        if (SpringFollower* f = follower(id)) f->velocity = row.velocity;
    }
    state_.runs = std::move(kept);
  }

  [[nodiscard]] GrowthRows followers_as_rows(std::span<const std::uint64_t> ids) {
    GrowthRows rows;
    for (const std::uint64_t id : ids)
      if (const SpringFollower* f = follower(id)) rows.emplace(id, growth_row_of(*f));
    return rows;
  }

  void build_runs(const std::vector<std::uint64_t>& members) {
    if (members.size() < 2) return;
    const IdSet set(members.begin(), members.end());
    std::vector<std::uint64_t> run;
    const auto close = [&] {
      if (run.size() >= 2) {
        if (std::optional<GrowthRun> built = GrowthRun::build(run, followers_as_rows(run)))
          state_.runs.push_back(std::move(*built));
      }
      run.clear();
    };
    for (const std::uint64_t id : order_) {
      const SpringFollower* f = set.contains(id) ? follower(id) : nullptr;
      if (f == nullptr || f->mode == static_cast<std::uint32_t>(kNoOwnSpring) ||
          f->pin_pending != 0 || f->remaining_lead(f->position) != 0.0f) {
        close();
        continue;
      }
      if (!run.empty() && !same_spring(*follower(run.back()), *f)) close();
      run.push_back(id);
    }
    close();
  }

  // A row that grows while its scroll container follows its end shows its
  // new part from where it was on screen, so the content below does not
  // jump.
  void anchor_grown_rows() {
    if (grown_.empty()) return;
    const std::optional<std::uint32_t> container = scroll_container();
    if (!container) return;
    const ScrollState* state = records_.scroll.states.find(nodes_[*container].node_id);
    for (const std::uint32_t g : grown_) {
      SpringFollower& f = records_.motion.growth_followers[nodes_[g].node_id];
      const bool follows = state != nullptr && state->follow_mode == FollowMode::FollowsEnd;
      if (follows || f.aux_pending != 0) lead_from_old_place(f, offset_in(g, *container));
    }
  }

  [[nodiscard]] std::optional<std::uint32_t> scroll_container() const {
    for (std::optional<std::uint32_t> at = list_node().parent; at; at = nodes_[*at].parent)
      if (is_scroll_container(nodes_[*at])) return at;
    return std::nullopt;
  }

  // The row's old top within the container, in content points; 0 when
  // either was not painted last frame.
  [[nodiscard]] float offset_in(std::uint32_t row, std::uint32_t container) const {
    const std::optional<std::uint32_t> r = old_index(nodes_[row].node_id);
    const std::optional<std::uint32_t> c = old_index(nodes_[container].node_id);
    if (!r || !c || *r >= records_.paint.painted.size() || *c >= records_.paint.painted.size())
      return 0.0f;
    const float s = *c < records_.paint.scales.size() ? records_.paint.scales[*c] : 1.0f;
    if (!(s > 0.0001f)) return 0.0f;
    return std::max((records_.paint.painted[*r].rect.y - records_.paint.painted[*c].rect.y) / s,
                    0.0f);
  }

  static void lead_from_old_place(SpringFollower& f, float offset) {
    const float v = f.position;
    const float g = f.goal;
    const float e = f.remaining_lead(v);
    const float remaining = g - v - e;
    f.lead_mode = LeadMode::Linear;
    const float reach = offset + std::max(remaining, 0.0f);
    const float t = std::min(std::max(reach, 0.0f) + v, g);
    const float d = t - v;
    if (d > 1.0f / 64.0f) {
      const float k = (g - t - e) / d;
      f.lead_a = e - v * k;
      f.lead_b = k;
    } else {
      f.lead_a = g - t;
      f.lead_b = 0.0f;
    }
    f.pin_pending = 1;
    f.pin = t;
    f.distance = d;
  }

  void set_flags() {
    bool growing = !state_.held_heights.empty();
    bool moving = growing;
    for (const std::uint64_t id : order_) {
      const SpringFollower* f = follower(id);
      if (f == nullptr) continue;
      growing = growing || f->goal > f->position + 1.0f / 128.0f;
      moving = moving || !row_follower_settled(*f);
    }
    state_.growing = growing;
    state_.moving = moving || growing;
    // Offsets are kept for the rows of the list and the rows still folding.
    keep_ids_in_either(state_.row_offsets, row_position_, state_.fold_times);
  }

  void update_reorder() {
    // The handler context has no no-motion flag; an entering list reorders
    // only under a hand-off.
    const bool enabled = may_animate_ && !reduced_ && (!entering_ || handoff_active_);
    compute_row_reorder(state_.reorder, enabled, state_.order, order_, state_.gap,
                        records_.motion.growth_followers);
  }

  // Joined rows are recorded only by a virtual-list hand-off; without one
  // the records last while nothing about the list changes.
  void keep_or_drop_joined() {
    const bool order_changed = !std::ranges::equal(state_.order, order_);
    if (c_.first_commit || c_.instant_marked || reduced_ || size_changed_ || not_following_ ||
        c_.cx.urgency > 2 || list_new_ || order_changed)
      state_.joined.clear();
  }

  // Under a hand-off that changed the order, the rows of the built window
  // that move, or stand next to one that shifts, tell the per-node motion
  // that they are growing rows: their looks move with them instead of
  // jumping with the urgent commit.
  void leave_row_states() {
    if (!handoff_active_ || std::ranges::equal(state_.order, order_)) return;
    const bool mode = std::ranges::any_of(c_.cx.list_requests, [&](const ListRequest& r) {
      return r.kind == kFollowRequest && names_list(r.name);
    });
    const auto shift_at = [&](std::size_t k) {
      return k < rows_.size() ? state_.reorder.shift_of(nodes_[rows_[k]].node_id) : 0.0f;
    };
    for (std::size_t k = 0; k < rows_.size(); ++k) {
      const RetainedNode& row = nodes_[rows_[k]];
      const bool beside_shift = (k > 0 && shift_at(k - 1) != 0.0f) || shift_at(k + 1) != 0.0f;
      const std::optional<RowState> state =
          row_state_of(RowStateInputs{.follower = follower(row.node_id),
                                      .shift = shift_at(k),
                                      .mode = mode,
                                      .neighbour = mode && beside_shift,
                                      .in_window = in_built_window(row)});
      if (state) row_states_.insert_or_assign(row.node_id, *state);
    }
  }

  [[nodiscard]] bool in_built_window(const RetainedNode& row) const {
    if (!virtual_ || !row.key) return false;
    const std::optional<std::size_t> at = entry_->list.index_of_key(*row.key);
    return at && *at >= entry_->list.window_start && *at < entry_->list.window_end;
  }

  void put_state_back() {
    state_.order = std::move(order_);
    records_.motion.growth_states.insert_or_assign(list_node().node_id, std::move(state_));
  }

  const GrowthRecords& records_;
  const std::uint32_t list_;
  std::span<const RetainedNode> nodes_;
  const LayoutStore& store_;
  const GrowthCommit& c_;
  const double now_;
  RowStates& row_states_;

  bool list_new_ = false;
  bool entering_ = false;
  bool rows_enter_ = false;
  ListEntry* entry_ = nullptr;
  bool anchor_pending_ = false;
  bool reveal_inside_ = false;
  bool steady_ = true;
  bool not_following_ = false;
  bool had_state_ = false;
  bool may_animate_ = false;
  bool first_for_list_ = true;
  bool reduced_ = false;
  bool virtual_ = false;
  bool size_changed_ = false;
  bool handoff_active_ = false;
  float top_ = 0.0f;
  float width_ = 0.0f;
  float response_ = 0.0f;
  GrowthState state_;
  std::vector<std::uint32_t> rows_;
  GrowthMap<std::size_t> row_position_;
  std::vector<std::uint64_t> order_;
  IdSet in_order_;
  // Rows that began to fold with a spring of their own, and rows that got a
  // follower growing in from 0 with one.
  std::vector<std::uint64_t> folding_;
  std::vector<std::uint64_t> growing_in_;
  std::vector<std::uint32_t> grown_;
};

}  // namespace

void apply_growth(const GrowthRecords& records, std::uint32_t list_index,
                  std::span<const RetainedNode> nodes, const LayoutStore& store,
                  const GrowthCommit& commit, RowStates& row_states) {
  if (list_index >= nodes.size()) base::fatal("apply_growth: a list index out of range");
  GrowthPass(records, list_index, nodes, store, commit, row_states).run();
}

void apply_growth_lists(const GrowthRecords& records, std::span<const RetainedNode> nodes,
                        const LayoutStore& store, const GrowthCommit& commit,
                        RowStates& row_states) {
  for (std::uint32_t i = 0; i < nodes.size(); ++i)
    if (declares_growth(nodes[i])) apply_growth(records, i, nodes, store, commit, row_states);
}

float fill_hold_back(FillLine line, float content_width, float scale, bool single_line) {
  const float w = std::max(content_width * scale, 1.0f);
  const float filled = std::clamp(line.visible_width / w, 0.0f, 1.0f);
  const float factor = single_line ? 0.52f : 0.82f;
  return std::round(64.0f * (1.0f - filled) * line.height / scale * factor) / 64.0f;
}

}  // namespace commit
}  // namespace tarn
