#include "tarn/render/layer_plan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "base/fatal.h"

namespace tarn::render {
namespace {

std::uint32_t saturated(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 4294967295.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

std::uint32_t to_step(std::uint32_t side) {
  const std::uint64_t up = (std::uint64_t{side} + kTargetSideStep - 1) / kTargetSideStep;
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(up * kTargetSideStep, std::numeric_limits<std::uint32_t>::max()));
}

std::uint64_t pool_cost(const ShadowPool& pool, const LayerPools& pools) {
  std::uint64_t total = 0;
  for (std::uint32_t i = 0; i < pool.size(); ++i)
    total += describe_target(pool.at(i), pools).cost;
  return total;
}

// The entry used longest ago; the first of them on ties.
std::uint32_t least_recent(const ShadowPool& pool, const LayerPools& pools) {
  std::uint32_t found = 0;
  std::uint64_t oldest = std::numeric_limits<std::uint64_t>::max();
  for (std::uint32_t i = 0; i < pool.size(); ++i) {
    const std::uint64_t used = describe_target(pool.at(i), pools).last_used;
    if (used < oldest) {
      oldest = used;
      found = i;
    }
  }
  return found;
}

void evict(LayerPlan& plan, ShadowPool& pool, PoolKind kind, std::uint32_t position) {
  pool.remove(position);
  plan.steps.push_back({PlanStep::Evict, static_cast<std::uint32_t>(kind), position, 0});
}

// The slot gives up its target to the spare pool, which then keeps to its
// limit.
void release_slot(LayerPlan& plan, const LayerPools& pools, std::uint32_t slot) {
  const TargetRef old = std::exchange(plan.slot_refs[slot], TargetRef{});
  if (old.place == TargetPlace::Empty) return;
  plan.steps.push_back({PlanStep::Retire, slot, 0, 0});
  plan.spare.append(old);
  while (plan.spare.size() > 0 && pool_cost(plan.spare, pools) > kSparePoolLimit)
    evict(plan, plan.spare, PoolKind::Spare, least_recent(plan.spare, pools));
}

std::optional<std::uint32_t> find_kept(const LayerPlan& plan, const LayerPools& pools,
                                       const LayerScope& scope, bool match_key_b) {
  for (std::uint32_t i = 0; i < plan.kept.size(); ++i) {
    const TargetInfo info = describe_target(plan.kept.at(i), pools);
    if (info.holds_cache && info.key_a == scope.key_a &&
        (!match_key_b || info.key_b == scope.key_b))
      return i;
  }
  return std::nullopt;
}

Vec4 origin_and_size(const Vec4& edges) {
  return {edges.x, edges.y, std::max(0.0f, edges.z - edges.x), std::max(0.0f, edges.w - edges.y)};
}

bool integral(float v) {
  return std::fabs(v - std::round(v)) <= 0.001f;
}

bool clip_is_integral(const LayerScope& scope) {
  if (scope.clip == kUnboundedClip) return true;
  const Vec4& c = scope.clip;
  return scope.fade.x == 0 && scope.fade.z == 0 && scope.fade.w == 0 && integral(c.x) &&
         integral(c.y) && integral(c.z) && integral(c.w);
}

bool draws_in_place(std::span<const LayerScope> scopes, const LayerScope& scope) {
  const bool parent_plus = scope.has_parent && scopes[scope.parent].plus_lighter;
  return scope.opacity == 1.0f && !scope.plus_lighter && !parent_plus && clip_is_integral(scope) &&
         scope.sigma == 0.0f && scope.fade.w == 0 && !scope.turned && scope.hole.w == 0.0f;
}

void claim_caches(std::span<LayerScope> scopes, const LayerPools& pools, LayerPlan& plan,
                  std::uint64_t budget) {
  for (std::uint32_t i = 0; i < scopes.size(); ++i) {
    const LayerScope& scope = scopes[i];
    const Vec4 region = origin_and_size(scope.bounds);
    if (!scope.cached || scope.presence != LayerPresence::Drawn || !(region.z > 0.0f) ||
        !(region.w > 0.0f))
      continue;
    const std::optional<std::uint32_t> entry = find_kept(plan, pools, scope, true);
    if (!entry) continue;
    const TargetInfo info = describe_target(plan.kept.at(*entry), pools);
    bool keeps_cache = true;
    if (plan.in_use + info.cost > budget) {
      // With content it can still be drawn again; an empty scope has only
      // the kept picture, shown once more without counting.
      if (scope.end > scope.start + 1) continue;
      keeps_cache = false;
    } else {
      plan.in_use += info.cost;
    }
    plan.assignments[i] = {LayerPlacement::Claimed, region, keeps_cache, scope.key_a, scope.key_b};
    plan.slot_refs[i] = plan.kept.remove(*entry);
    plan.steps.push_back({PlanStep::TakeKept, *entry, i, 0});
  }
}

// The target a rendering scope draws into: its own when it still fits,
// else a fitting spare, else a new one.
void place_target(const LayerPools& pools, LayerPlan& plan, std::uint32_t slot, std::uint32_t w,
                  std::uint32_t h) {
  const std::uint32_t wide = to_step(w);
  const std::uint32_t high = to_step(h);
  const TargetRef current = plan.slot_refs[slot];
  bool suitable = false;
  if (current.place != TargetPlace::Empty) {
    const TargetInfo info = describe_target(current, pools);
    const std::uint64_t area = std::uint64_t{info.width} * info.height;
    suitable = info.width >= w && info.height >= h &&
               ((info.width == wide && info.height == high) || area <= 2ull * w * h);
  }
  if (suitable) return;
  release_slot(plan, pools, slot);
  const std::uint64_t most = 2ull * std::max(w, 64u) * std::max(h, 64u);
  for (std::uint32_t i = 0; i < plan.spare.size(); ++i) {
    const TargetInfo info = describe_target(plan.spare.at(i), pools);
    if (info.width >= w && info.height >= h && std::uint64_t{info.width} * info.height <= most) {
      plan.slot_refs[slot] = plan.spare.remove(i);
      plan.steps.push_back({PlanStep::TakeSpare, i, slot, 0});
      return;
    }
  }
  plan.slot_refs[slot] = {TargetPlace::New, 0, wide, high};
  plan.steps.push_back({PlanStep::Create, slot, wide, high});
}

void plan_scope(std::span<LayerScope> scopes, const PlanLimits& limits, const LayerPools& pools,
                LayerPlan& plan, std::uint32_t i) {
  LayerScope& scope = scopes[i];
  Vec4 region = origin_and_size(scope.bounds);
  const bool parent_gone =
      scope.has_parent && (plan.assignments[scope.parent].placement == LayerPlacement::Culled ||
                           plan.assignments[scope.parent].placement == LayerPlacement::Claimed);
  if (scope.presence == LayerPresence::Hidden || !(region.z > 0.0f) || !(region.w > 0.0f) ||
      parent_gone) {
    release_slot(plan, pools, i);
    return;
  }
  if (!limits.targets_allowed) {
    plan.assignments[i].placement = LayerPlacement::Inline;
    plan.assignments[i].region = region;
    release_slot(plan, pools, i);
    return;
  }
  std::uint32_t w = saturated(region.z);
  std::uint32_t h = saturated(region.w);
  if (scope.cached) {
    const std::optional<std::uint32_t> entry = find_kept(plan, pools, scope, false);
    const std::uint32_t wide = to_step(w);
    const std::uint32_t high = to_step(h);
    if (wide > limits.max_side || high > limits.max_side ||
        plan.in_use + target_cost(wide, high) > limits.budget) {
      if (entry) evict(plan, plan.kept, PoolKind::Kept, *entry);
      scope.cached = false;
      scope.bounds = scope.visible_region;
      region = origin_and_size(scope.bounds);
      w = saturated(region.z);
      h = saturated(region.w);
    } else {
      plan.in_use += target_cost(wide, high);
      if (entry) {
        release_slot(plan, pools, i);
        plan.slot_refs[i] = plan.kept.remove(*entry);
        plan.steps.push_back({PlanStep::TakeKept, *entry, i, 0});
      } else {
        trim_kept_for_budget(plan, pools, plan.in_use, limits.budget);
      }
    }
  }
  if (!scope.cached && draws_in_place(scopes, scope)) {
    plan.assignments[i].placement = LayerPlacement::Inline;
    plan.assignments[i].region = region;
    release_slot(plan, pools, i);
    return;
  }
  plan.assignments[i] = {LayerPlacement::Rendering, region, scope.cached, scope.key_a, scope.key_b};
  place_target(pools, plan, i, w, h);
  if (scope.sigma == 0.0f) plan.steps.push_back({PlanStep::DropBlur, i, 0, 0});
}

}  // namespace

void ShadowPool::reset(PoolKind kind, std::uint32_t count) {
  kind_ = kind;
  count_ = count;
  listed_ = false;
  refs_.clear();
}

std::uint32_t ShadowPool::size() const {
  return listed_ ? static_cast<std::uint32_t>(refs_.size()) : count_;
}

TargetRef ShadowPool::at(std::uint32_t position) const {
  if (listed_) return refs_[position];
  return {kind_ == PoolKind::Kept ? TargetPlace::Kept : TargetPlace::Spare, position, 0, 0};
}

void ShadowPool::materialise() {
  if (listed_) return;
  refs_.clear();
  for (std::uint32_t i = 0; i < count_; ++i)
    refs_.push_back(at(i));
  listed_ = true;
}

TargetRef ShadowPool::remove(std::uint32_t position) {
  materialise();
  const TargetRef taken = refs_[position];
  refs_[position] = refs_.back();
  refs_.pop_back();
  return taken;
}

void ShadowPool::append(const TargetRef& ref) {
  materialise();
  refs_.push_back(ref);
}

TargetInfo describe_target(const TargetRef& ref, const LayerPools& pools) {
  switch (ref.place) {
    case TargetPlace::Slot:
      if (ref.index >= pools.slots.size() || !pools.slots[ref.index])
        base::fatal("the plan places only targets that exist");
      return *pools.slots[ref.index];
    case TargetPlace::Kept:
      return pools.kept[ref.index];
    case TargetPlace::Spare:
      return pools.spare[ref.index];
    case TargetPlace::New:
      return {false, 0, 0, ref.width, ref.height, target_cost(ref.width, ref.height), 0, 0, 0};
    case TargetPlace::Empty:
      break;
  }
  return {};
}

void trim_kept_for_budget(LayerPlan& plan, const LayerPools& pools, std::uint64_t used,
                          std::uint64_t budget) {
  const std::uint64_t allowance = used > budget ? 0 : budget - used;
  while (plan.kept.size() > 0 && pool_cost(plan.kept, pools) > allowance)
    evict(plan, plan.kept, PoolKind::Kept, least_recent(plan.kept, pools));
}

void plan_layers(std::span<LayerScope> scopes, const PlanLimits& limits, const LayerPools& pools,
                 LayerPlan& plan) {
  plan.slot_refs.assign(scopes.size(), TargetRef{});
  for (std::uint32_t i = 0; i < scopes.size() && i < pools.slots.size(); ++i)
    if (pools.slots[i]) plan.slot_refs[i] = {TargetPlace::Slot, i, 0, 0};
  plan.kept.reset(PoolKind::Kept, static_cast<std::uint32_t>(pools.kept.size()));
  plan.spare.reset(PoolKind::Spare, static_cast<std::uint32_t>(pools.spare.size()));
  plan.assignments.assign(scopes.size(), LayerAssignment{});
  plan.steps.clear();
  plan.in_use = 0;
  if (limits.targets_allowed) claim_caches(scopes, pools, plan, limits.budget);
  for (std::uint32_t i = 0; i < scopes.size(); ++i)
    if (plan.assignments[i].placement != LayerPlacement::Claimed)
      plan_scope(scopes, limits, pools, plan, i);
  trim_kept_for_budget(plan, pools, plan.in_use, limits.budget);
}

}  // namespace tarn::render
