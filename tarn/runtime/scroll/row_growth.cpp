/*
 * Moves the rows of growing lists toward their heights for one frame and adds up the height that
 * bottom-follow has yet to absorb. row_growth_pass cuts the frame into fixed steps and gives each
 * list that still declares growth to a ListGrowth. That lets the runs drive their rows first, then
 * steps the rows outside a run, and last drops the folded ones that reached 0. Followers sit in
 * one map in MotionState, keyed by row id, while a list's order, fold times and pending growth sit
 * in its GrowthState.
 */
#include "tarn/runtime/scroll/row_growth.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "tarn/runtime/motion/growth_rows.h"
#include "tarn/runtime/motion/motion_state.h"
#include "tarn/runtime/scroll/scroll_state.h"
#include "tarn/runtime/tree/retained_tree.h"
#include "tarn/runtime/virtual_list/handoff.h"

namespace tarn {
namespace {

constexpr float kCollapsed = 0.01f;
// The largest finite 16-bit float.
constexpr float kHalfFloatMax = 65504.0f;
constexpr float kGrowing = 1.0f / 128.0f;

SpringDesc list_spring(const RetainedNode& list) {
  return SpringDesc{list.spring_duration, list.spring_bounce};
}

// Steps one follower through the frame's steps; the growth it made.
float step_follower(SpringFollower& f, GrowthStepper& stepper) {
  const float before = f.position;
  stepper.advance(f);
  return f.position - before;
}

// A run drives its rows' heights: the rows are handed over as growth rows
// and the heights it shares out written back.
float step_run(GrowthRun& run, MotionState& motion, const GrowthSteps& steps,
               const SpringDesc& spring) {
  GrowthRows rows;
  for (const std::uint64_t id : run.row_ids) {
    const auto f = motion.growth_followers.find(id);
    // A row that has no follower is left out, so the run is handed just the rows that can take a
    // height back.
    if (f == motion.growth_followers.end()) continue;
    rows.emplace(id, GrowthRow{f->second.position, f->second.velocity, f->second.goal, 0.0f,
                               static_cast<std::int32_t>(f->second.mode), spring});
  }
  const float gained = run.advance(steps.whole, steps.rest, spring, rows);
  for (const auto& [id, row] : rows) {
    SpringFollower& f = motion.growth_followers[id];
    f.position = row.height;
    f.velocity = row.velocity;
  }
  return gained;
}

// A folded row whose hold ran out collapses: at once without motion.
void fold(SpringFollower& f, bool reduced) {
  // Goal and position both become 0, so drop_collapsed can remove the row in this same pass.
  if (reduced) {
    f.position = f.goal = 0.0f;
    f.velocity = 0.0f;
    f.pin_pending = 0;
    f.lead_mode = LeadMode::None;
    return;
  }
  f.retarget(0.0f);
}

class ListGrowth {
 public:
  ListGrowth(MotionState& motion, GrowthState& state, const RetainedNode& list,
             const GrowthSteps& steps)
      : motion_(motion),
        state_(state),
        spring_(list_spring(list)),
        steps_(steps),
        stepper_(steps, spring_) {}

  // True while a row moves.
  bool run() {
    bool live = false;
    // Runs go first so that step_row judges their rows by this frame's heights. Gains are clamped
    // one by one: a run that shrinks by 3 takes nothing from another's 5, and 5 is added, not 2.
    for (GrowthRun& run : state_.runs)
      state_.pending_growth += std::max(step_run(run, motion_, steps_, spring_), 0.0f);
    // step_row stands left of the || so that a live row does not keep the later ones from being
    // stepped.
    for (const std::uint64_t id : state_.order)
      live = step_row(id) || live;
    drop_collapsed();
    state_.growing = growing();
    state_.moving = live;
    return live;
  }

 private:
  [[nodiscard]] bool in_run(std::uint64_t id) const {
    return std::ranges::any_of(state_.runs, [&](const GrowthRun& r) {
      return std::ranges::find(r.row_ids, id) != r.row_ids.end();
    });
  }

  bool step_row(std::uint64_t id) {
    const auto found = motion_.growth_followers.find(id);
    if (found == motion_.growth_followers.end()) return false;
    SpringFollower& f = found->second;
    // The fold time stays until the row is dropped, so once the hold is over the row is folded
    // again in each frame up to then.
    if (const auto held = state_.fold_times.find(id);
        held != state_.fold_times.end() && motion_.clock >= held->second)
      fold(f, motion_.reduced_motion != 0);
    // Only growth counts: a shrinking row gives bottom-follow nothing.
    if (!in_run(id)) state_.pending_growth += std::max(step_follower(f, stepper_), 0.0f);
    return !row_follower_settled(f);
  }

  // Folded rows that reached 0 leave the list, and their followers with
  // them.
  void drop_collapsed() {
    std::erase_if(state_.order, [&](std::uint64_t id) {
      // Without a fold time a row stays at height 0, as one that is about to grow must.
      if (!state_.fold_times.contains(id)) return false;
      const auto f = motion_.growth_followers.find(id);
      const bool collapsed = f == motion_.growth_followers.end() ||
                             (f->second.position <= kCollapsed && f->second.goal <= 0.0f);
      if (!collapsed) return false;
      state_.fold_times.erase(id);
      state_.row_offsets.erase(id);
      if (f != motion_.growth_followers.end()) motion_.growth_followers.erase(f);
      return true;
    });
  }

  [[nodiscard]] bool growing() const {
    // Held heights count as growth even while no follower is short of its goal.
    if (!state_.held_heights.empty()) return true;
    return std::ranges::any_of(state_.order, [&](std::uint64_t id) {
      const auto f = motion_.growth_followers.find(id);
      return f != motion_.growth_followers.end() && f->second.goal > f->second.position + kGrowing;
    });
  }

  MotionState& motion_;
  GrowthState& state_;
  // Declared before stepper_, which is built from it: members are initialized in the order of
  // their declaration.
  const SpringDesc spring_;
  const GrowthSteps& steps_;
  GrowthStepper stepper_;
};

}  // namespace

GrowthSteps growth_steps(float dt) {
  const float t = std::isnan(dt) ? 0.0f : std::clamp(dt, 0.0f, 1.0f);
  GrowthSteps steps;
  // The small addend keeps a product just under a whole number from losing a step: 1/60 s gives 4
  // steps even if the product comes out as 3.99999. For 0.0175 s the product is 4.2, so 4 steps
  // and a rest of about 0.00083 s.
  steps.whole = static_cast<std::uint32_t>(std::floor(t * 240.0f + 1e-4f));
  const float rest = t - static_cast<float>(steps.whole) * GrowthSteps::kStep;
  steps.rest = rest > 1e-6f ? rest : 0.0f;
  return steps;
}

GrowthStepper::GrowthStepper(const GrowthSteps& steps, const SpringDesc& spring)
    : steps_(steps),
      whole_(GrowthSteps::kStep, spring.duration, spring.bounce, FollowerConfig{}, false),
      rest_(steps.rest, spring.duration, spring.bounce, FollowerConfig{}, false) {}

void GrowthStepper::advance(SpringFollower& f) {
  for (std::uint32_t i = 0; i < steps_.whole; ++i)
    whole_.advance(f);
  if (steps_.rest > 0.0f) rest_.advance(f);
}

bool row_growth_pass(const RetainedTree& tree, MotionState& motion, ScrollTable& states,
                     float dt) {
  if (motion.growth_states.empty()) return false;
  const GrowthSteps steps = growth_steps(dt);
  bool live = false;
  for (auto& [list_id, state] : motion.growth_states) {
    // A list that left the tree or no longer declares growth keeps its state here but is not
    // stepped.
    const std::optional<std::uint32_t> list = node_index_of(tree, list_id);
    if (!list || !declares_growth(tree.nodes[*list])) continue;
    live = ListGrowth(motion, state, tree.nodes[*list], steps).run() || live;
    if (!state.handoff) continue;
    ScrollState* container = states.find(state.handoff->container);
    live = step_handoff(state.handoff, HandoffStepCx{motion.growth_followers, motion.scene, tree},
                        container != nullptr ? &container->growth.hold : nullptr) ||
           live;
  }
  return live;
}

float growth_band(const GrowthPaint& growth, std::uint32_t node, float scale_factor) {
  // A fade of 12 at scale 2 gives a band of 24 pixels; a negative one gives 0.
  return std::clamp(growth.row_fade[node] * scale_factor, 0.0f, kHalfFloatMax);
}

}  // namespace tarn
