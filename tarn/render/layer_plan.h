#pragma once

// Which layer scopes draw through a target of their own, and which target:
// decided on planning copies of the pools without touching a GPU object,
// then carried out step by step in the order the plan emitted them.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tarn/render/layers.h"

namespace tarn::render {

inline constexpr std::uint64_t kKeptCacheBudget = 64ull << 20;
inline constexpr std::uint64_t kSparePoolLimit = 32ull << 20;
// Target sides grow in these steps, so an animated size keeps its texture.
inline constexpr std::uint32_t kTargetSideStep = 64;

// Eight bytes a texel: every cost and budget counts this way.
constexpr std::uint64_t target_cost(std::uint32_t width, std::uint32_t height) {
  return 8ull * width * height;
}

struct TargetInfo {
  bool holds_cache = false;
  std::uint64_t key_a = 0;
  std::uint64_t key_b = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t cost = 0;
  std::uint64_t last_used = 0;
  float rendered_width = 0.0f;
  float rendered_height = 0.0f;
};

enum class TargetPlace : std::uint8_t { Empty, Slot, Kept, Spare, New };

// A target as the plan refers to it: where it stood when planning began
// (slot, kept or spare entry), or one still to be made.
struct TargetRef {
  TargetPlace place = TargetPlace::Empty;
  std::uint32_t index = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const TargetRef&, const TargetRef&) = default;
};

enum class PlanStep : std::uint8_t {
  TakeKept = 0,
  TakeSpare = 1,
  Retire = 2,
  Create = 4,
  DropBlur = 5,
  Evict = 6,
};
enum class PoolKind : std::uint32_t { Kept = 0, Spare = 1 };

// TakeKept/TakeSpare: a the pool position, b the slot. Retire, DropBlur:
// a the slot. Create: a the slot, b and c the size. Evict: a the pool,
// b the position.
struct PlanOp {
  PlanStep op = PlanStep::Retire;
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  std::uint32_t c = 0;
  friend bool operator==(const PlanOp&, const PlanOp&) = default;
};

// The targets as they stand before the plan: one entry per layer slot,
// then the kept and the spare pool in their order.
struct LayerPools {
  std::span<const std::optional<TargetInfo>> slots;
  std::span<const TargetInfo> kept;
  std::span<const TargetInfo> spare;
};

// The planning copy of a pool. Until its first removal it is only a count,
// so a frame that takes nothing allocates nothing; removals are
// swap-removes, as the executor's, so recorded positions stay valid.
class ShadowPool {
 public:
  void reset(PoolKind kind, std::uint32_t count);
  std::uint32_t size() const;
  TargetRef at(std::uint32_t position) const;
  TargetRef remove(std::uint32_t position);
  void append(const TargetRef& ref);

 private:
  void materialise();

  PoolKind kind_ = PoolKind::Kept;
  std::uint32_t count_ = 0;
  bool listed_ = false;
  std::vector<TargetRef> refs_;
};

struct LayerPlan {
  std::vector<LayerAssignment> assignments;
  std::vector<PlanOp> steps;
  std::vector<TargetRef> slot_refs;
  ShadowPool kept;
  ShadowPool spare;
  std::uint64_t in_use = 0;
};

struct PlanLimits {
  bool targets_allowed = true;
  std::uint64_t budget = kKeptCacheBudget;
  std::uint32_t max_side = 4096;
};

// A Slot reference to an empty slot breaks the plan's invariant and stops
// the program.
TargetInfo describe_target(const TargetRef& ref, const LayerPools& pools);

// Assigns every scope and emits the steps that leave each Rendering and
// Claimed scope's slot holding its target. A cache layer that cannot be
// kept becomes an ordinary layer over its visible region, so `scopes`
// changes too.
void plan_layers(std::span<LayerScope> scopes, const PlanLimits& limits, const LayerPools& pools,
                 LayerPlan& plan);

// Evicts the least recently used kept entries until what is left fits
// beside `used` within `budget`.
void trim_kept_for_budget(LayerPlan& plan, const LayerPools& pools, std::uint64_t used,
                          std::uint64_t budget);

}  // namespace tarn::render
